# if: 1,000,000 passes, each with if on two conditions
proc main {} {
    set a 0
    set b 0
    set i 0
    for {set n 0} {$n < 1000000} {incr n} {
        set i [expr {$i + 1}]
        if {$i % 3 == 0} { set a [expr {$a + 1}] }
        if {$i % 5 == 0} { set b [expr {$b + 1}] }
    }
    puts "$a $b"
}
main
