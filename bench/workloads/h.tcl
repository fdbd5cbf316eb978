# text: 50,000 lines built by substitution, then walked line by line
proc main {} {
    set s ""
    for {set i 1} {$i <= 50000} {incr i} {
        append s "行${i}は[expr {$i * 2}]です\n"
    }
    set n 0
    foreach line [split [string trimright $s "\n"] "\n"] {
        set n [expr {$n + [string length $line]}]
    }
    puts $n
}
main
