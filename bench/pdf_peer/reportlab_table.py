#!/usr/bin/python3
"""The PDF peer: ReportLab (Debian's python3-reportlab) laying out the report
engine's long benchmark table, the same rows (made up from the row number as
bench_report makes them), bands and fonts: A4, group header with shaded
column headings per extension (400 calls), one 5 mm line a call, group
footer with counts and totals, "n of N" page footer, Liberation Sans
embedded as a subset. ReportLab's canvas with the positions worked out here
is its fastest way to a page, so the figure is the peer at its best.

  reportlab_table.py ROWS OUT.pdf      prints "<pages> <ms> <peak RSS KiB>"
"""
import datetime
import sys
import time

from reportlab.lib.colors import HexColor, white, red
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONTS = "/usr/share/fonts/truetype/liberation2/"
TYPES = ["O", "I", "OT", "IT", "U"]
START = datetime.datetime(2024, 1, 1)
PAGE_W, PAGE_H = 210 * mm, 297 * mm
LEFT, TOP, BOTTOM = 5 * mm, 5 * mm, 5 * mm
TITLE, HEADER, LINE, FOOTER, PAGE_FOOTER, SUMMARY = 27, 14, 5, 34, 7, 12  # mm
HEADINGS = [(0, 9, "#"), (10, 46, "Date Time"), (57, 10, "I/O"), (68, 30, "Phone Number"),
            (99, 38, "Destination"), (138, 18, "Pin Code"), (157, 20, "Duration"), (178, 23, "Cost")]


def hms(seconds):
    return "%02d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def row(r):
    t = START + datetime.timedelta(seconds=37 * r)
    return (t.strftime("%d/%m/%Y  %I:%M:%S ") + ("am" if t.hour < 12 else "pm"),
            TYPES[r % 5], str(2001 + r // 400), "Extension holder %d" % (r // 400),
            "0821%d" % (100000 + (r * 7919) % 900000), "Cape Town" if r % 3 else "Mobile",
            "****", r % 1800, 0.25 * (r % 40), 0.2875 * (r % 40))


def bands(rows):
    """(kind, first row, last row) in page order, each band's height in mm."""
    for first in range(0, rows, 400):
        last = min(rows, first + 400)
        yield "header", first, last
        for r in range(first, last):
            yield "data", r, r
        yield "footer", first, last
    yield "summary", 0, rows


def paginate(rows):
    """The bands of each page; a group header goes again on every page of its group."""
    height = {"header": HEADER, "data": LINE, "footer": FOOTER, "summary": SUMMARY}
    room = 297 - 5 - 5 - PAGE_FOOTER
    pages, page, used, group = [], [], TITLE, None
    for kind, first, last in bands(rows):
        if kind == "header":
            group = (first, last)
        if used + height[kind] > room:
            pages.append(page)
            page, used = [], 0
            if kind in ("data", "footer") and group:
                page.append(("header", group[0], group[1]))
                used += HEADER
        page.append((kind, first, last))
        used += height[kind]
    pages.append(page)
    return pages


def main():
    rows, out = int(sys.argv[1]), sys.argv[2]
    start = time.perf_counter()
    pdfmetrics.registerFont(TTFont("Sans", FONTS + "LiberationSans-Regular.ttf"))
    pdfmetrics.registerFont(TTFont("Sans-Bold", FONTS + "LiberationSans-Bold.ttf"))
    pages = paginate(rows)
    grey, fill = HexColor("#808080"), HexColor("#005EA4")
    stamp = datetime.datetime.now().strftime("%d/%m/%Y %H:%M:%S")
    c = canvas.Canvas(out, pagesize=(PAGE_W, PAGE_H), pageCompression=1)
    line_no = 0
    for n, page in enumerate(pages, 1):
        y = TOP  # mm from the top
        if n == 1:
            c.setFont("Sans-Bold", 18)
            c.drawString(LEFT, PAGE_H - (y + 7) * mm, "Extension Detail Report")
            c.setFont("Sans", 11)
            c.setFillColor(red)
            c.drawRightString(LEFT + 201 * mm, PAGE_H - (y + 5) * mm, "Bench Ltd")
            c.setFillColor(grey)
            c.setFont("Sans", 9)
            c.drawString(LEFT, PAGE_H - (y + 14) * mm, "From 2024-01-01 00:00 To 2099-12-31 23:59")
            c.line(LEFT, PAGE_H - (y + 23) * mm, LEFT + 201 * mm, PAGE_H - (y + 23) * mm)
            y += TITLE
        for kind, first, last in page:
            base = PAGE_H - y * mm
            c.setFillColor(HexColor("#000000"))
            if kind == "header":
                values = row(first)
                c.setFont("Sans-Bold", 10)
                c.drawString(LEFT, base - 5 * mm, "Extension:")
                c.drawString(LEFT + 22 * mm, base - 5 * mm, values[2])
                c.setFont("Sans", 10)
                c.drawString(LEFT + 42 * mm, base - 5 * mm, values[3])
                c.setFont("Sans-Bold", 10)
                for x, w, text in HEADINGS:
                    c.setFillColor(fill)
                    c.rect(LEFT + x * mm, base - 13 * mm, w * mm, 6 * mm, stroke=0, fill=1)
                    c.setFillColor(white)
                    c.drawCentredString(LEFT + (x + w / 2) * mm, base - 11.5 * mm, text)
                y += HEADER
            elif kind == "data":
                line_no += 1
                v = row(first)
                b = base - 4 * mm
                c.setFont("Sans", 8)
                c.setFillColor(grey)
                c.drawRightString(LEFT + 9 * mm, b, str(line_no))
                c.setFillColor(HexColor("#000000"))
                c.setFont("Sans", 10)
                c.drawString(LEFT + 10 * mm, b, v[0])
                c.drawCentredString(LEFT + 62 * mm, b, v[1])
                c.drawString(LEFT + 68 * mm, b, v[4])
                c.drawString(LEFT + 99 * mm, b, v[5])
                c.drawCentredString(LEFT + 147 * mm, b, v[6])
                c.drawCentredString(LEFT + 167 * mm, b, hms(v[7]))
                c.drawRightString(LEFT + 201 * mm, b, "%.2f" % v[8])
                y += LINE
            elif kind in ("footer", "summary"):
                rs = [row(r) for r in range(first, last)]
                c.line(LEFT, base - 1 * mm, LEFT + 201 * mm, base - 1 * mm)
                c.setFont("Sans-Bold", 10)
                if kind == "footer":
                    for i, (label, types) in enumerate(
                            [("Inbound:", ("I", "IT")), ("Outbound:", ("O", "OT")), ("Unanswered:", ("U",))]):
                        c.drawString(LEFT + 10 * mm, base - (6 + 5 * i) * mm, label)
                        c.drawRightString(LEFT + 45 * mm, base - (6 + 5 * i) * mm,
                                          str(sum(1 for v in rs if v[1] in types)))
                    c.drawCentredString(LEFT + 167 * mm, base - 6 * mm, hms(sum(v[7] for v in rs)))
                    c.drawRightString(LEFT + 201 * mm, base - 6 * mm, "%.2f" % sum(v[8] for v in rs))
                    c.drawRightString(LEFT + 177 * mm, base - 12 * mm, "VAT")
                    c.drawRightString(LEFT + 201 * mm, base - 12 * mm,
                                      "%.2f" % (sum(v[9] for v in rs) - sum(v[8] for v in rs)))
                    c.drawRightString(LEFT + 177 * mm, base - 19 * mm, "Totals")
                    c.drawRightString(LEFT + 201 * mm, base - 19 * mm, "%.2f" % sum(v[9] for v in rs))
                    y += FOOTER
                else:
                    c.drawString(LEFT + 10 * mm, base - 6 * mm, "Calls in the report: %d" % len(rs))
                    c.drawRightString(LEFT + 177 * mm, base - 6 * mm, "Grand total")
                    c.drawRightString(LEFT + 201 * mm, base - 6 * mm, "%.2f" % sum(v[9] for v in rs))
                    y += SUMMARY
        fy = PAGE_H - (297 - 5 - PAGE_FOOTER) * mm
        c.setFillColor(grey)
        c.setFont("Sans", 8)
        c.line(LEFT, fy - 0.5 * mm, LEFT + 201 * mm, fy - 0.5 * mm)
        c.drawString(LEFT, fy - 5 * mm, "Kalvo: Extension Detailed Report on " + stamp)
        c.drawRightString(LEFT + 201 * mm, fy - 5 * mm, "%d of %d" % (n, len(pages)))
        c.showPage()
    c.save()
    import resource
    print(len(pages), "%.0f" % ((time.perf_counter() - start) * 1000),
          resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)


if __name__ == "__main__":
    main()
