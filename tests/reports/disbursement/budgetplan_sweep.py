#!/usr/bin/env python3
"""Prints the spending plan pages that budgetplan_pages writes (every
department and main activity of the demo year, both layouts) with Chromium
and with LibreOffice Writer, and checks every printed sheet:

  - every sheet holds at least one sub-activity (sheet 1 is not only the
    title block, no sheet holds only the headings and the totals);
  - the last sheet holds the totals ("รวมทั้งสิ้น");
  - every sheet carries its number ("หน้า n / N");
  - no word lies within 5 mm of any edge of the sheet.

    budgetplan_sweep.py [--build build] [--jobs 3] [--keep folder] [--only chromium|libreoffice]

Run by hand (a few minutes); tst_budgetplan checks a few of these pages.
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


def check(pdf):
    """The faults of a printed page, as short texts."""
    faults = []
    pages = sheets(pdf)
    n = len(pages)
    for i, ((width, height), words) in enumerate(pages, 1):
        texts = [w[0] for w in words]
        joined = ''.join(texts)
        if not any(ID.match(t) for t in texts):
            faults.append('sheet %d/%d holds no sub-activity%s' % (
                i, n, ' (totals only)' if 'รวมทั้งสิ้น' in joined or 'รวมทัง้สิน้' in joined else ''))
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
    return n, faults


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
    args = ap.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix='budgetplan_sweep.')
    pages_dir = args.pages or os.path.join(work, 'html')
    if not args.pages:
        subprocess.run([os.path.join(args.build, 'tests/reports/disbursement/budgetplan_pages'), pages_dir], check=True,
                       env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
    pages = sorted(os.path.join(os.path.abspath(pages_dir), f) for f in os.listdir(pages_dir) if f.endswith('.html'))
    failed = 0
    for program in ('chromium', 'libreoffice'):
        if args.only and program != args.only:
            continue
        out = os.path.join(work, program)
        os.makedirs(out, exist_ok=True)
        pdf = lambda p: os.path.join(out, os.path.basename(p)[:-5] + '.pdf')
        if program == 'chromium':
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
            bad = 0
            for p in mine:
                n, faults = check(pdf(p))
                counts[n] = counts.get(n, 0) + 1
                if faults:
                    bad += 1
                    print('%s %s: %d sheets: %s' % (program, os.path.basename(p), n, '; '.join(faults)))
            print('%s, %s: %d of %d pages with faults' % (program, layout, bad, len(mine)))
            failed += bad
        print('%s: sheets per page %s' % (program, dict(sorted(counts.items()))))
    print('PDFs in', work)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
