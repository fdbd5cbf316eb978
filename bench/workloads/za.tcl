# arrays in a proc: Roman numerals of 1 to 3999, thirty times over, built by a proc looping over two global lists
set values {1000 900 500 400 100 90 50 40 10 9 5 4 1}
set symbols {M CM D CD C XC L XL X IX V IV I}

proc roman {number} {
    global values symbols
    set rest $number
    set result ""
    for {set k 0} {$k < 13} {incr k} {
        while {$rest >= [lindex $values $k]} {
            append result [lindex $symbols $k]
            set rest [expr {$rest - [lindex $values $k]}]
        }
    }
    return $result
}
proc main {} {
    set total 0
    for {set round 0} {$round < 30} {incr round} {
        for {set i 1} {$i <= 3999} {incr i} {
            set total [expr {$total + [string length [roman $i]]}]
        }
    }
    puts "$total [roman 1994] [roman 3888]"
}
main
