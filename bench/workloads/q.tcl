# if forms: 1,000,000 passes through if, with brackets and with and/or
proc main {} {
    set a 0
    set b 0
    set c 0
    for {set i 1} {$i <= 1000000} {incr i} {
        if {($i % 3 == 0)} { incr a }
        if {$i >= 500000 && $i % 7 == 0} { incr b }
        if {($i % 5 == 0) || ($i % 11 == 0)} { incr c }
    }
    puts "$a $b $c"
}
main
