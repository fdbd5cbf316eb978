# calls: a procedure called 100,000 times, each call adding 1 to a variable
proc add {} {
    global x
    set x [expr {$x + 1}]
}
set x 0
for {set i 0} {$i < 100000} {incr i} {
    add
}
puts $x
