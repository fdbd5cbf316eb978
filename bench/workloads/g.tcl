# table cells: 20,000 cells written by index, read back and summed
proc main {} {
    set t {}
    for {set i 0} {$i < 20000} {incr i} {
        lappend t [expr {$i * 2}]
    }
    set s 0
    for {set i 0} {$i < 20000} {incr i} {
        set s [expr {$s + [lindex $t $i]}]
    }
    puts $s
}
main
