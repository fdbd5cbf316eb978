# replace in a loop: rot13 of a 182-character text, 16,001 times, by 26 replacements with string map and a change to lower case each time
proc main {} {
    set lower abcdefghijklmnopqrstuvwxyz
    set rotated NOPQRSTUVWXYZABCDEFGHIJKLM
    set s "the quick brown fox jumps over the lazy dog while five boxing wizards jump quickly and a sphinx of black quartz judges my vow of pack my box with five dozen liquor jugs and fine wine"
    for {set r 0} {$r < 16001} {incr r} {
        for {set k 0} {$k < 26} {incr k} {
            set s [string map [list [string index $lower $k] [string index $rotated $k]] $s]
        }
        set s [string tolower $s]
    }
    puts "[string length $s] $s"
}
main
