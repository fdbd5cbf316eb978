# pair, brackets: 1,000,000 passes of s = s + (i * 2)
proc main {} {
    set s 0
    for {set i 1} {$i <= 1000000} {incr i} {
        set s [expr {$s + ($i * 2)}]
    }
    puts $s
}
main
