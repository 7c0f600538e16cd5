"""Calendar facts for the date tests, from Python's own calendar: for every day of 1951 to 2049, one line
    year day-of-year days-in-year ordinal text0 text1 text2 text3 text4 text5
with the six texts in the forms YYYY/MM/DD, YY/MM/DD, DD/MM/YYYY, DD/MM/YY, MM/DD/YYYY, MM/DD/YY."""
import datetime
import sys

first = datetime.date(1951, 1, 1).toordinal()
last = datetime.date(2049, 12, 31).toordinal()
out = []
for ordinal in range(first, last + 1):
    day = datetime.date.fromordinal(ordinal)
    y, m, d = day.year, day.month, day.day
    length = 366 if datetime.date(y, 12, 31).timetuple().tm_yday == 366 else 365
    doy = ordinal - datetime.date(y, 1, 1).toordinal() + 1
    yy = y % 100
    out.append(f"{y} {doy} {length} {ordinal} {y:04d}/{m:02d}/{d:02d} {yy:02d}/{m:02d}/{d:02d} "
               f"{d:02d}/{m:02d}/{y:04d} {d:02d}/{m:02d}/{yy:02d} {m:02d}/{d:02d}/{y:04d} {m:02d}/{d:02d}/{yy:02d}")
sys.stdout.write("\n".join(out) + "\n")
