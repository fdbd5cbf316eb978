# lines: a text of 100,000 "name,number" lines walked line by line, each line split
proc main {} {
    set text ""
    for {set i 1} {$i <= 100000} {incr i} {
        append text "name$i,[expr {$i % 1000}]\n"
    }
    set count 0
    set total 0
    foreach line [split [string trimright $text \n] \n] {
        set fields [split $line ,]
        incr count
        incr total [lindex $fields 1]
    }
    puts "$count $total"
}
main
