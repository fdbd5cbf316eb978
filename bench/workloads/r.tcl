# switch: 1,000,000 passes through switch with a default case
proc main {} {
    set zero 0
    set one 0
    set high 0
    set other 0
    for {set i 1} {$i <= 1000000} {incr i} {
        switch -- [expr {$i % 10}] {
            0 { incr zero }
            1 { incr one }
            7 - 8 - 9 { incr high }
            default { incr other }
        }
    }
    puts "$zero $one $high $other"
}
main
