# stack machine: 80,000 RPN expressions of 11 tokens worked out on a global list by push and pop procs
set stack [lrepeat 64 0]
set height 0

proc push {value} {
    global stack height
    lset stack $height $value
    incr height
}
proc pop {} {
    global stack height
    incr height -1
    return [lindex $stack $height]
}
proc run {expression} {
    foreach token [split $expression " "] {
        switch -- $token {
            + {
                set b [pop]
                set a [pop]
                push [expr {$a + $b}]
            }
            - {
                set b [pop]
                set a [pop]
                push [expr {$a - $b}]
            }
            * {
                set b [pop]
                set a [pop]
                push [expr {$a * $b}]
            }
            default { push $token }
        }
    }
    return [pop]
}
proc main {} {
    set total 0
    for {set i 1} {$i <= 80000} {incr i} {
        set expression "[expr {$i % 97}] [expr {$i % 7 + 1}] + [expr {$i % 5 + 2}] * [expr {$i % 11}] [expr {$i % 3 + 1}] * -"
        set total [expr {$total + [run $expression]}]
    }
    puts "$total $::height"
}
main
