# file handles: a 50 MB file of 1,000,000 lines copied line by line
proc main {} {
    global env
    set folder /tmp
    if {[info exists env(TMPDIR)]} { set folder $env(TMPDIR) }
    set source [file join $folder copy_in.txt]
    set target [file join $folder copy_out.txt]
    # The input: 10,000 lines of 48 characters, written 100 times.
    set block ""
    for {set i 1} {$i <= 10000} {incr i} {
        append block [format "record %05d: the quick brown fox jumps over it.\r\n" $i]
    }
    set f [open $source w]
    fconfigure $f -translation binary
    for {set n 0} {$n < 100} {incr n} {
        puts -nonewline $f $block
    }
    close $f
    # The copy.
    set lines 0
    set in [open $source r]
    set out [open $target w]
    fconfigure $out -translation crlf
    while {[gets $in line] >= 0} {
        puts $out $line
        incr lines
    }
    close $in
    close $out
    puts "$lines [file size $target]"
    file delete $source $target
}
main
