# dates: 100,000 days walked one by one, Fridays the 13th counted
proc main {} {
    set d [clock scan 2000-01-01 -format %Y-%m-%d -timezone :UTC]
    set count 0
    for {set n 0} {$n < 100000} {incr n} {
        set d [clock add $d 1 day -timezone :UTC]
        if {[clock format $d -format %u -timezone :UTC] == 5 && [clock format $d -format %d -timezone :UTC] eq "13"} {
            incr count
        }
    }
    puts "$count [clock format $d -format %Y/%m/%d -timezone :UTC]"
}
main
