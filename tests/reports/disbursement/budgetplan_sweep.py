#!/usr/bin/env python3
"""Prints the spending plan pages that budgetplan_pages writes (every
department and main activity of the demo year, both layouts) with Chromium
and with LibreOffice Writer, and checks every printed sheet:

  - every sheet holds at least one sub-activity (sheet 1 is not only the
    title block, no sheet holds only the headings and the totals);
  - the last sheet holds the totals ("รวมทั้งสิ้น");
  - every sheet carries its number ("หน้า n / N");
  - no word lies within 5 mm of any edge of the sheet.

A sheet without a sub-activity is told as blank but for the title block,
of only a group row, of only the totals, or of only the rest of a
sub-activity too tall for one sheet, which the page prints in parts
across sheets; a group row of the long-names pages (its main activity
begins with GA<n> and ends with GZ<n>) that ends a sheet is told as well,
and so are, on those pages (whose names end with Z<n>), a sub-activity
printed across sheets that the page expected on one, and a sheet that
goes on with a sub-activity without its id.
With LibreOffice it also compares the sheet on which each sub-activity is
printed with the one the page expected (the .rows file beside each page).

    budgetplan_sweep.py [--build build] [--jobs 3] [--keep folder] [--only chromium|libreoffice] [--long-names]

With --long-names, the pages are plans of 2 to 60 sub-activities whose
names wrap to many lines (budgetplan_pages --long-names) instead of the demo
year's. Run by hand (a few minutes); tst_budgetplan checks a few of these
pages.
"""
import argparse
import concurrent.futures
import html
import os
import re
import subprocess
import sys
import tempfile

MM = 72 / 25.4
EDGE = 5 * MM
ID = re.compile(r'^[0-9A-Z]\d{11}$')
WORD = re.compile(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>')
PAGE = re.compile(r'<page width="([0-9.]+)" height="([0-9.]+)">')


def sheets(pdf):
    """The words of each sheet: (text, left, top, right, bottom), and the sheet's size."""
    out = subprocess.run(['pdftotext', '-bbox', pdf, '-'], capture_output=True, text=True, check=True).stdout
    result = []
    for part in out.split('<page ')[1:]:
        m = PAGE.match('<page ' + part)
        size = (float(m.group(1)), float(m.group(2)))
        words = [(html.unescape(w[4]), float(w[0]), float(w[1]), float(w[2]), float(w[3])) for w in WORD.findall(part)]
        result.append((size, words))
    return result


def expected(rows_file):
    """The rows the page expected, from its .rows file: (sheet, lines, broken, id)."""
    if not os.path.exists(rows_file):
        return []
    out = []
    for line in open(rows_file, encoding='utf-8'):
        sheet, lines, broken, ident = line.split()
        out.append((int(sheet), int(lines), broken == '1', ident))
    return out


def name_column(page):
    """Where the column of names lies on the sheet (points from the left), from the page's column widths."""
    text = open(page, encoding='cp874').read()
    widths = [int(w) for w in re.findall(r'<col width=(\d+)>', text)]
    widths = widths[:22 if 'colspan=8' in text else 18]
    scale = 277 * MM / sum(widths)
    left = 10 * MM + sum(widths[:3]) * scale
    return left, left + widths[3] * scale


def check(pdf, rows, names):
    """The faults of a printed page, as short texts, and the sub-activities
    printed on another sheet than the page expected."""
    faults = []
    pages = sheets(pdf)
    n = len(pages)
    # The sheets that only the rest of a broken sub-activity may fill.
    rests = set()
    for sheet, lines, broken, ident in rows:
        if broken:
            rests.update(range(sheet + 1, n + 1))
    printed_on = {}
    for i, ((width, height), words) in enumerate(pages, 1):
        texts = [w[0] for w in words]
        joined = ''.join(texts)
        for t in texts:
            if ID.match(t):
                printed_on.setdefault(t, i)
        ids_at = [w[2] for w in words if ID.match(w[0])]
        group_ends = [w[2] for w in words if re.match(r'^GZ\d$', w[0])]
        for end in group_ends:
            if not any(top > end for top in ids_at):
                faults.append('sheet %d/%d ends with a group row' % (i, n))
        if not ids_at:
            totals = 'รวมทั้งสิ้น' in joined or 'รวมทัง้สิน้' in joined
            # Words in the column of names below the column headings, other than the totals'.
            heads = [w[4] for w in words if w[0] in ('กิจกรรม', 'กิจกรรมรอง')]
            totals_at = [w[2] for w in words if w[0].startswith('รวม')]
            named = [w for w in words if heads and w[2] > max(heads) + 1 and names[0] - 1 <= w[1] < names[1]
                     and not any(abs(w[2] - t) < 1 for t in totals_at)]
            group = any(re.match(r'^GA\d$', w[0]) for w in words)
            if i in rests and named and not group:
                kind = ' (the rest of a broken one%s)' % (' and the totals' if totals else '')
            elif group:
                kind = ' (only a group row)'
            elif totals:
                kind = ' (totals only)'
            elif not named:
                kind = ' (blank but for the title block)'
            else:
                kind = ''
            faults.append('sheet %d/%d holds no sub-activity%s' % (i, n, kind))
        if ('หน้า%d/%d' % (i, n)) not in joined:
            faults.append('sheet %d/%d has no page number' % (i, n))
        for t, left, top, right, bottom in words:
            near = min(left, top, width - right, height - bottom)
            if near < EDGE - 0.05:
                side = ['left', 'top', 'right', 'bottom'][[left, top, width - right, height - bottom].index(near)]
                faults.append('sheet %d: "%s" %.1f mm from the %s edge' % (i, t, near / MM, side))
                break
    if pages and not any(s in ''.join(w[0] for w in pages[-1][1]) for s in ('รวมทั้งสิ้น', 'รวมทัง้สิน้')):
        faults.append('no totals on the last sheet')
    # The long-names pages end each sub-activity's name with Z<n> (n: characters 9 and 10 of its id).
    printed = set(w[0] for _, words in pages for w in words)
    if any(re.match(r'^Z\d+$', t) for t in printed):
        for sheet, lines, broken, ident in rows:
            if ident != '-' and 'Z%d' % int(ident[8:10]) not in printed:
                faults.append('the end of %s\'s name is not printed' % ident)
        # A sub-activity on the sheets from its id to the end of its name:
        # one sheet unless the page expected it to break, and each sheet
        # it goes on to carries its id.
        for sheet, lines, broken, ident in rows:
            if ident == '-':
                continue
            with_id = sorted(set(i for i, (_, words) in enumerate(pages, 1) for w in words if w[0] == ident))
            ends = [i for i, (_, words) in enumerate(pages, 1) for w in words if w[0] == 'Z%d' % int(ident[8:10])]
            if not with_id or not ends:
                continue
            if not broken and (len(with_id) > 1 or ends[-1] != with_id[0]):
                faults.append('%s is a row broken across sheets %d to %d' % (ident, with_id[0], ends[-1]))
            for i in range(with_id[0] + 1, ends[-1] + 1):
                if i not in with_id:
                    faults.append('sheet %d/%d goes on with %s without its id' % (i, n, ident))
    elsewhere = ['%s on sheet %d, expected on %d' % (ident, printed_on.get(ident, 0), sheet)
                 for sheet, lines, broken, ident in rows if ident != '-' and printed_on.get(ident) != sheet]
    return n, faults, elsewhere, sum(1 for r in rows if r[3] != '-'), sum(1 for r in rows if r[2])


# The kinds of sheet that the summary counts.
KINDS = ('only a group row', 'totals only', 'blank but for the title block', 'ends with a group row',
         'the rest of a broken one', 'name is not printed', 'without its id', 'a row broken')


def chromium(page, out):
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run(['chromium', '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
                        '--disable-background-networking', '--disable-component-update', '--disable-sync',
                        '--user-data-dir=' + profile, '--print-to-pdf=' + out, '--no-pdf-header-footer',
                        'file://' + page], capture_output=True, check=True, timeout=300)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--build', default='build')
    ap.add_argument('--jobs', type=int, default=3)
    ap.add_argument('--keep')
    ap.add_argument('--only', choices=['chromium', 'libreoffice'])
    ap.add_argument('--pages', help='use the pages already in this folder')
    ap.add_argument('--long-names', action='store_true', help='plans of 2 to 60 sub-activities with long names')
    ap.add_argument('--no-print', action='store_true', help='check the PDFs already in the --keep folder')
    args = ap.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix='budgetplan_sweep.')
    pages_dir = args.pages or os.path.join(work, 'html')
    if not args.pages and not args.no_print:
        build = os.path.abspath(args.build)
        subprocess.run([os.path.join(build, 'tests/reports/disbursement/budgetplan_pages')]
                       + (['--long-names'] if args.long_names else []) + [pages_dir], check=True,
                       env=dict(os.environ, QT_QPA_PLATFORM='offscreen', BUDGET_BINARY_DIR=build,
                                BUDGET_SOURCE_DIR=os.path.dirname(build)))
    pages = sorted(os.path.join(os.path.abspath(pages_dir), f) for f in os.listdir(pages_dir) if f.endswith('.html'))
    failed = 0
    for program in ('chromium', 'libreoffice'):
        if args.only and program != args.only:
            continue
        out = os.path.join(work, program)
        os.makedirs(out, exist_ok=True)
        pdf = lambda p: os.path.join(out, os.path.basename(p)[:-5] + '.pdf')
        if args.no_print:
            pass
        elif program == 'chromium':
            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                list(pool.map(lambda p: chromium(p, pdf(p)), pages))
        else:
            with tempfile.TemporaryDirectory() as profile:
                for i in range(0, len(pages), 60):
                    subprocess.run(['soffice', '-env:UserInstallation=file://' + profile, '--headless', '--norestore',
                                    '--convert-to', 'pdf', '--outdir', out] + pages[i:i + 60],
                                   capture_output=True, check=True, timeout=1800)
        counts = {}
        for layout in ('months', 'categories'):
            mine = [p for p in pages if p.endswith('_%s.html' % layout)]
            bad = rests_only = subs = broken = 0
            misplaced = []
            kinds = dict.fromkeys(KINDS, 0)
            for p in mine:
                n, faults, elsewhere, p_subs, p_broken = check(pdf(p), expected(p[:-5] + '.rows'), name_column(p))
                subs += p_subs
                broken += p_broken
                if program == 'libreoffice':
                    misplaced += ['%s: %s' % (os.path.basename(p), e) for e in elsewhere]
                counts[n] = counts.get(n, 0) + 1
                real = [f for f in faults if 'the rest of a broken one' not in f]
                for f in faults:
                    for kind in KINDS:
                        if kind in f:
                            kinds[kind] += 1
                if faults:
                    print('%s %s: %d sheets: %s' % (program, os.path.basename(p), n, '; '.join(faults)))
                if real:
                    bad += 1
                elif faults:
                    rests_only += 1
            print('%s, %s: %d of %d pages with faults; %d more with a sheet of only the rest of a broken '
                  'sub-activity (%d of %d sub-activities broken)' % (program, layout, bad, len(mine), rests_only,
                                                                      broken, subs))
            print('%s, %s: sheets %s' % (program, layout, '; '.join('%s: %d' % kv for kv in kinds.items())))
            if program == 'libreoffice':
                for m in misplaced[:20]:
                    print('  not where expected: ' + m)
                print('libreoffice, %s: %d of %d sub-activities printed on another sheet than expected'
                      % (layout, len(misplaced), subs))
            failed += bad
        print('%s: sheets per page %s' % (program, dict(sorted(counts.items()))))
    print('PDFs in', work)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
