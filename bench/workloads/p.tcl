# command form: a user function with three arguments and locals, called 100,000 times
proc distance {start end step} {
    set span [expr {$end - $start}]
    return [expr {$span / $step}]
}
proc main {} {
    set total 0
    for {set i 1} {$i <= 100000} {incr i} {
        set total [expr {$total + [distance $i [expr {$i * 3}] 2]}]
    }
    puts $total
}
main
