#!/usr/bin/python3
# Reads the real program's accessibility tree over AT-SPI, as a screen reader does, and checks
# that it names what a writer sees: every book of the shelf, every page of the sidebar, the
# page's text, the preview's text, each button of the format bar.
#   a11y_tree.py NOTEBOOK_TITLE PAGE_TITLES_FILE PAGE_TEXT PREVIEW_TEXT
import sys
import time

import pyatspi

title, titles_file, page_text, preview_text = sys.argv[1:5]
with open(titles_file, encoding='utf-8') as f:
    page_titles = [line.strip() for line in f if line.strip()]
failures = []


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and (child.name or '').lower() == 'umberleaf':
            return child
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        try:
            yield from walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            pass


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return ''


def wait_for(predicate, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        found = predicate()
        if found:
            return found
        time.sleep(0.25)
    return None


application = wait_for(app)
if application is None:
    print('FAIL: the program is not on the accessibility bus')
    sys.exit(1)

# The library: the shelf is a list of books named by their titles, and a book opens from its
# action, as a screen reader's user would open it.
def shelf_book():
    for node in walk(application):
        if node.getRoleName() == 'list item' and node.name == title:
            parent = node.parent
            if parent is not None and parent.getRoleName() == 'list':
                return node
    return None


book = wait_for(shelf_book)
if book is None:
    failures.append('no book named %r on the shelf' % title)
else:
    actions = book.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if 'Press' not in names and 'press' not in [n.lower() for n in names]:
        failures.append('the book has no press action: %r' % names)
    else:
        actions.doAction([n.lower() for n in names].index('press'))


def notebook_frame():
    for i in range(application.childCount):
        frame = application.getChildAtIndex(i)
        if frame is not None and frame.getRoleName() == 'frame' and title in (frame.name or ''):
            return frame
    return None


frame = wait_for(notebook_frame)
if frame is None:
    failures.append('the notebook window did not open from the book\'s action')
else:
    def everything():
        nodes = list(walk(frame))
        cells = [n.name for n in nodes if n.getRoleName() == 'table cell']
        return nodes if all(t in cells for t in page_titles) else None

    nodes = wait_for(everything) or list(walk(frame))
    cells = [n.name for n in nodes if n.getRoleName() == 'table cell']
    for page in page_titles:
        if page not in cells:
            failures.append('the sidebar does not list %r' % page)
    texts = [text_of(n) for n in nodes if n.getRoleName() == 'text']
    if not any(page_text in t for t in texts):
        failures.append('no text field holds the page\'s text %r' % page_text)
    documents = [text_of(n) for n in nodes if n.getRoleName() == 'document frame']
    if not wait_for(lambda: any(preview_text in text_of(n) for n in walk(frame)
                                if n.getRoleName() == 'document frame'), 30):
        failures.append('the preview does not read %r (documents: %r)'
                        % (preview_text, [d[:60] for d in documents]))
    buttons = [n for n in nodes if n.getRoleName() in ('push button', 'check box', 'toggle button')
               and n.parent is not None and n.parent.getRoleName() == 'filler']
    format_buttons = [b.name for b in buttons
                      if any(w in (b.name or '') for w in ('Ctrl', 'List', 'Liste'))]
    if len(format_buttons) < 6:
        failures.append('the format bar\'s buttons are not named: %r' % [b.name for b in buttons])
    unnamed = [b for b in buttons if not (b.name or '').strip()]
    # The notebook search field's clear button is Qt's own and has no name.
    if len(unnamed) > 1:
        failures.append('%d buttons have no name' % len(unnamed))
    progress = [n for n in nodes if n.getRoleName() == 'progress bar']
    if not progress or not progress[0].name:
        failures.append('the day\'s progress is not a named progress bar')
    tags = [n for n in nodes if n.getRoleName() == 'list' and n is not None
            and any(c.getRoleName() == 'text' for c in walk(n, 39))]
    if not tags:
        failures.append('the tag field is not a list')

for failure in failures:
    print('FAIL: ' + failure)
print('%d passed, %d failed' % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
