# start-up: a script that only prints one line
puts "始"
