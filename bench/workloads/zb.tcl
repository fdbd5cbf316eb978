# float maths: Simpson's rule over exp, sin and sqrt in a proc of five arguments with locals, 10 integrals of 60,000 steps
proc simpson {a b n k w} {
    set h [expr {double($b - $a) / $n}]
    set s [expr {exp(-$k * $a * $a) * sin($w * $a) + sqrt($a) + exp(-$k * $b * $b) * sin($w * $b) + sqrt($b)}]
    for {set i 1} {$i < $n} {incr i} {
        set x [expr {$a + $i * $h}]
        set f [expr {exp(-$k * $x * $x) * sin($w * $x) + sqrt($x)}]
        if {$i % 2 == 1} {
            set s [expr {$s + 4 * $f}]
        } else {
            set s [expr {$s + 2 * $f}]
        }
    }
    return [expr {$s * $h / 3}]
}
for {set j 1} {$j <= 10} {incr j} {
    set r [simpson 0 2 60000 [expr {$j / 10.0}] $j]
    puts "$j [expr {int($r * 1000000)}]"
}
