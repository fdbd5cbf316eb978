# float maths: the Mandelbrot set in ASCII, 150 x 60 points of at most 200 iterations
proc main {} {
    set chars ".:-=+*#%\$"
    for {set y 0} {$y < 60} {incr y} {
        set line ""
        set ci [expr {-1.25 + $y * 2.5 / 60}]
        for {set x 0} {$x < 150} {incr x} {
            set cr [expr {-2.2 + $x * 3.2 / 150}]
            set zr 0.0
            set zi 0.0
            set n 0
            while {$n < 200 && $zr * $zr + $zi * $zi <= 4} {
                set t [expr {$zr * $zr - $zi * $zi + $cr}]
                set zi [expr {2 * $zr * $zi + $ci}]
                set zr $t
                incr n
            }
            if {$n == 200} {
                append line @
            } else {
                append line [string index $chars [expr {$n % 9}]]
            }
        }
        puts $line
    }
}
main
