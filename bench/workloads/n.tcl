# string commands: 100,000 texts changed with string map, toupper, first, range and length
proc main {} {
    set total 0
    for {set i 1} {$i <= 100000} {incr i} {
        set s "item-$i-ok"
        set s [string map {- _} $s]
        set s [string toupper $s]
        set p [expr {[string first _ $s] + 1}]
        set t [string range $s $p [expr {$p + 2}]]
        set total [expr {$total + [string length $s] + $p + [string length $t]}]
    }
    puts "$total $s $t"
}
main
