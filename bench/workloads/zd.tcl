# tokenizer: 50,000 lines of expressions read character by character, each character sorted by switch
proc main {} {
    set lines {}
    for {set i 1} {$i <= 50000} {incr i} {
        lappend lines "(x[expr {$i % 100}]+[expr {$i * 7}])*y-[expr {$i % 13}]/z;"
    }
    set text [join $lines \n]
    set names 0
    set numbers 0
    set total 0
    set ops 0
    set brackets 0
    set ends 0
    foreach line [split $text \n] {
        set word ""
        set n [string length $line]
        for {set i 0} {$i < $n} {incr i} {
            set c [string index $line $i]
            switch -- $c {
                ( - ) { incr brackets }
                ; { incr ends }
                + - - - * - / { incr ops }
                default {
                    append word $c
                    continue
                }
            }
            if {$word ne ""} {
                if {[scan [string index $word 0] %c] < 58} {
                    incr numbers
                    set total [expr {$total + $word}]
                } else {
                    incr names
                }
                set word ""
            }
        }
    }
    puts "$names $numbers $total $ops $brackets $ends"
}
main
