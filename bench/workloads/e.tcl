# nested loops: 1000 x 1000 passes with arithmetic on both counters
proc main {} {
    set s 0
    for {set i 1} {$i <= 1000} {incr i} {
        for {set j 1} {$j <= 1000} {incr j} {
            set s [expr {$s + $i * $j - $j}]
        }
    }
    puts $s
}
main
