// Markup of the two text readers: a small fixed subset of Markdown, and plain
// text as paragraphs. Texts come from archives, so both escape everything
// first; the only markup in the result is the renderers' own, and the only
// links are http(s) ones that open outside the program.

export function escapeHtml(text) {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

// Each rule runs over the output of the ones before it.
const INLINE_RULES = [
  [/`([^`]+)`/g, '<code>$1</code>'],
  [/\*\*([^*]+)\*\*/g, '<strong>$1</strong>'],
  [/\*([^*]+)\*/g, '<em>$1</em>'],
  [
    /\[([^\]]+)\]\((https?:\/\/[^\s)]+)\)/g,
    '<a href="$2" target="_blank" rel="noopener noreferrer">$1</a>',
  ],
];

function renderInline(line) {
  return INLINE_RULES.reduce((text, [pattern, markup]) => text.replace(pattern, markup), line);
}

const FENCE = /^```/;
const HEADING = /^(#{1,3})\s+(.*)$/;
const RULE = /^(?:---|___|\*\*\*)\s*$/;
const QUOTE = /^&gt;\s?(.*)$/;
const BULLET = /^\s*[-*+]\s+(.*)$/;
const NUMBERED = /^\s*\d+\.\s+(.*)$/;
const BLANK = /^\s*$/;

// One block per line; consecutive lines are never joined, and indentation
// makes no nesting.
export function renderMarkdown(text) {
  const out = [];
  let list = null;
  let inCode = false;
  const closeList = () => {
    if (list !== null) out.push(`</${list}>`);
    list = null;
  };
  for (const line of escapeHtml(text).split(/\r?\n/)) {
    if (FENCE.test(line.trim())) {
      closeList();
      out.push(inCode ? '</code></pre>' : '<pre><code>');
      inCode = !inCode;
      continue;
    }
    if (inCode) {
      out.push(`${line}\n`);
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      closeList();
      const level = heading[1].length;
      out.push(`<h${level}>${renderInline(heading[2])}</h${level}>`);
      continue;
    }
    if (RULE.test(line)) {
      closeList();
      out.push('<hr>');
      continue;
    }
    const quote = QUOTE.exec(line);
    if (quote) {
      closeList();
      out.push(`<blockquote>${renderInline(quote[1])}</blockquote>`);
      continue;
    }
    const bullet = BULLET.exec(line);
    const item = bullet ?? NUMBERED.exec(line);
    if (item) {
      const kind = bullet ? 'ul' : 'ol';
      if (list !== kind) {
        closeList();
        out.push(`<${kind}>`);
        list = kind;
      }
      out.push(`<li>${renderInline(item[1])}</li>`);
      continue;
    }
    closeList();
    if (!BLANK.test(line)) out.push(`<p>${renderInline(line)}</p>`);
  }
  closeList();
  if (inCode) out.push('</code></pre>');
  return out.join('');
}

// A paragraph break is a line break, an optional CR and one or more LFs; the
// line breaks left inside a paragraph stay as line breaks.
export function renderPlainText(text) {
  return escapeHtml(text)
    .split(/\r?\n\r?\n+/)
    .map((paragraph) => `<p>${paragraph.replace(/\r?\n/g, '<br>')}</p>`)
    .join('');
}
