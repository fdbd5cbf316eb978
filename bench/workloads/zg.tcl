# pair, float operators: 1,000,000 passes of s = s + x * x * 0.5 - x * 0.25 with x a fraction
proc main {} {
    set s 0.0
    for {set i 1} {$i <= 1000000} {incr i} {
        set x [expr {$i / 1000000.0}]
        set s [expr {$s + $x * $x * 0.5 - $x * 0.25}]
    }
    puts [expr {int($s * 1000)}]
}
main
