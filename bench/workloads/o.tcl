# dictionaries: 100,000 words counted in a dictionary, each twice, then listed
proc main {} {
    set d [dict create]
    for {set i 1} {$i <= 200000} {incr i} {
        dict incr d w[expr {$i * 7919 % 100000}]
    }
    set count 0
    set total 0
    dict for {k v} $d {
        incr count
        incr total $v
    }
    puts "$count $total [dict get $d w0] [dict get $d w99999]"
}
main
