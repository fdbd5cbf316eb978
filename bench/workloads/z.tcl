# text recursion: the moves of the towers of Hanoi for 18 discs, returned as one text by a proc calling itself
proc hanoi {n source via target} {
    if {$n == 0} {
        return ""
    }
    return "[hanoi [expr {$n - 1}] $source $target $via]$source$target [hanoi [expr {$n - 1}] $via $source $target]"
}
set moves [hanoi 18 A B C]
puts "[string length $moves] [string range $moves 0 22] [string range $moves end-22 end]"
