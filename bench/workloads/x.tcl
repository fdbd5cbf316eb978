# pair, command form: a user function with two arguments called 100,000 times, its result summed
proc add {x y} {
    return [expr {$x + $y}]
}
proc main {} {
    set s 0
    for {set i 1} {$i <= 100000} {incr i} {
        set s [expr {$s + [add $i 2]}]
    }
    puts $s
}
main
