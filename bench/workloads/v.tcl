# pair, operator condition: 1,000,000 passes of if i % 10 >= 5
proc main {} {
    set a 0
    for {set i 1} {$i <= 1000000} {incr i} {
        if {$i % 10 >= 5} { incr a }
    }
    puts $a
}
main
