import { describe, expect, it } from 'vitest';
import { renderMarkdown, renderPlainText } from '../src/components/text_markup.js';

const LINK_ATTRS = 'target="_blank" rel="noopener noreferrer"';

describe('renderMarkdown', () => {
  it.each([
    ['# Title', '<h1>Title</h1>'],
    ['### Three', '<h3>Three</h3>'],
    ['#### Four', '<p>#### Four</p>'],
    ['#Tight', '<p>#Tight</p>'],
    [' # Indented', '<p> # Indented</p>'],
    ['---', '<hr>'],
    ['***  ', '<hr>'],
    ['___', '<hr>'],
    ['- - -', '<ul><li>- -</li></ul>'],
    ['1. one\n- two', '<ol><li>one</li></ol><ul><li>two</li></ul>'],
    ['7. a\n  3. b', '<ol><li>a</li><li>b</li></ol>'],
    ['- a\n\n- b', '<ul><li>a</li></ul><ul><li>b</li></ul>'],
    ['- a\npara', '<ul><li>a</li></ul><p>para</p>'],
    ['> quoted\n>again', '<blockquote>quoted</blockquote><blockquote>again</blockquote>'],
    ['line one\nline two', '<p>line one</p><p>line two</p>'],
    ['a\r\n\r\nb', '<p>a</p><p>b</p>'],
    ['```js\nlet x = `y`;\n**z**', '<pre><code>let x = `y`;\n**z**\n</code></pre>'],
    ['- a\n```\ncode\n```\nafter', '<ul><li>a</li></ul><pre><code>code\n</code></pre><p>after</p>'],
    ['`**x**`', '<p><code><strong>x</strong></code></p>'],
    ['**strong** and *em*', '<p><strong>strong</strong> and <em>em</em></p>'],
    ['[site](https://a.example/x?q=1&r=2)', `<p><a href="https://a.example/x?q=1&amp;r=2" ${LINK_ATTRS}>site</a></p>`],
    ['[plain](http://a.example)', `<p><a href="http://a.example" ${LINK_ATTRS}>plain</a></p>`],
    ['[x](javascript:alert(1))', '<p>[x](javascript:alert(1))</p>'],
    ['[x](data:text/html,hi)', '<p>[x](data:text/html,hi)</p>'],
    ['[x](HTTP://a.example)', '<p>[x](HTTP://a.example)</p>'],
    ['', ''],
  ])('%j', (input, markup) => {
    expect(renderMarkdown(input)).toBe(markup);
  });

  // Nothing of the text becomes markup: tags, attributes and entities are
  // shown as written, also inside headings, items, code and link texts.
  it.each([
    ['<script>alert(1)</script>', '<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>'],
    ['# <img src=x onerror="alert(1)">', '<h1>&lt;img src=x onerror=&quot;alert(1)&quot;&gt;</h1>'],
    ['&lt;b&gt; &amp;', '<p>&amp;lt;b&amp;gt; &amp;amp;</p>'],
    ['```\n</code></pre><script>x</script>', '<pre><code>&lt;/code&gt;&lt;/pre&gt;&lt;script&gt;x&lt;/script&gt;\n</code></pre>'],
    [
      '[<b onclick="x()">hi</b>](https://a.example/"onmouseover="x)',
      `<p><a href="https://a.example/&quot;onmouseover=&quot;x" ${LINK_ATTRS}>&lt;b onclick=&quot;x()&quot;&gt;hi&lt;/b&gt;</a></p>`,
    ],
  ])('escapes %j', (input, markup) => {
    expect(renderMarkdown(input)).toBe(markup);
  });
});

describe('renderPlainText', () => {
  it.each([
    ['one\ntwo', '<p>one<br>two</p>'],
    ['one\n\ntwo', '<p>one</p><p>two</p>'],
    ['one\n\n\n\ntwo', '<p>one</p><p>two</p>'],
    ['one\r\ntwo', '<p>one<br>two</p>'],
    ['one\r\n\r\n\r\ntwo', '<p>one</p><p><br>two</p>'],
    ['', '<p></p>'],
    ['# not *md*', '<p># not *md*</p>'],
    ['<a href="javascript:x">&amp;</a>', '<p>&lt;a href=&quot;javascript:x&quot;&gt;&amp;amp;&lt;/a&gt;</p>'],
  ])('%j', (input, markup) => {
    expect(renderPlainText(input)).toBe(markup);
  });
});
