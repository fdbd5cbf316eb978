# dates: 100,000 days walked one by one, Fridays the 13th counted
import datetime

d = datetime.date(2000, 1, 1)
count = 0
for _ in range(100000):
    d = d + datetime.timedelta(days=1)
    if d.weekday() == 4 and d.day == 13:
        count = count + 1
print(count, d.strftime('%Y/%m/%d'))
