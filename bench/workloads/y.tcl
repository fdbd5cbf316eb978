# text recursion: a text of 2,692 characters reversed 121 times by a proc that halves it and calls itself
proc reverse {s} {
    set n [string length $s]
    if {$n <= 1} {
        return $s
    }
    set half [expr {$n / 2}]
    return [reverse [string range $s $half end]][reverse [string range $s 0 [expr {$half - 1}]]]
}
proc main {} {
    set s ""
    for {set i 1} {$i <= 700} {incr i} {
        append s $i .
    }
    set t $s
    for {set i 1} {$i <= 121} {incr i} {
        set t [reverse $t]
    }
    puts "[string length $t] [string range $t 0 11] [string range $t end-11 end]"
}
main
