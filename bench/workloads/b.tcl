# strings: 100,000 concatenations of one character, then a check of the result
set s ""
for {set i 0} {$i < 100000} {incr i} {
    set s "${s}x"
}
set t ""
for {set i 0} {$i < 1000} {incr i} {
    set t "${t}xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
}
if {$s eq ""} { puts "空" }
if {$s eq $t} { puts "済" } else { puts "違" }
