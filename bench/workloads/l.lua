-- dates: 100,000 days walked one by one, Fridays the 13th counted
local y, m, d = 2000, 1, 1
local count = 0
for _ = 1, 100000 do
  local t = os.time({year = y, month = m, day = d + 1, hour = 12})
  local day = os.date("*t", t)
  y, m, d = day.year, day.month, day.day
  if day.wday == 6 and d == 13 then
    count = count + 1
  end
end
print(string.format("%d %04d/%02d/%02d", count, y, m, d))
