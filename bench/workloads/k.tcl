# arrays: the primes below 1,000,000 by the sieve of Eratosthenes, with while loops
proc main {} {
    set n 1000000
    set flags [lrepeat [expr {$n + 1}] 1]
    lset flags 0 0
    lset flags 1 0
    set i 2
    while {$i * $i <= $n} {
        if {[lindex $flags $i] == 1} {
            set j [expr {$i * $i}]
            while {$j <= $n} {
                lset flags $j 0
                set j [expr {$j + $i}]
            }
        }
        incr i
    }
    set count 0
    set last 0
    for {set k 0} {$k <= $n} {incr k} {
        if {[lindex $flags $k] == 1} {
            incr count
            set last $k
        }
    }
    puts "$count $last"
}
main
