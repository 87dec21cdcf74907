#include "browser/layout/layout_capture_script.h"

namespace quorvex::browser {
namespace {

// The focus probe passes over an element that did not take the focus (as in a document that has
// no focus itself: its focus styles would not show; the caller may turn on focus emulation first).
// It reads the outline shorthand as a ring only when the shorthand names neither the style "none"
// nor a 0px width: Chromium writes the colour first ("rgb(0, 0, 0) none 3px"), so a shorthand that
// merely does not begin with "0px" would count every hidden outline as a ring.
//
// Texts are cut by UTF-16 code units, one unit shorter where the cut would split a surrogate pair
// (a lone surrogate is no JSON text).
constexpr std::string_view kScript = R"JS((() => {
  const root = document.documentElement;
  const body = document.body || root;
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  const MAX_NODES = 360;
  const MAX_PROBES = 16;
  const TAGS = new Set(['button', 'a', 'h1', 'h2', 'h3', 'h4', 'p', 'header', 'main', 'nav', 'aside', 'footer',
    'input', 'select', 'textarea', 'img', 'text', 'article', 'section', 'li', 'label']);
  const ROLES = new Set(['button', 'link', 'status', 'banner', 'main', 'navigation', 'complementary', 'dialog',
    'heading', 'searchbox', 'textbox', 'article', 'listitem']);
  const SCROLLING = new Set(['auto', 'scroll', 'overlay']);
  const round1 = (v) => Math.round(v * 10) / 10;
  const num = (v) => { const n = parseFloat(v); return Number.isFinite(n) ? n : 0; };
  const cut = (s, n) => {
    if (s.length <= n) return s;
    const c = s.charCodeAt(n - 1);
    return s.slice(0, c >= 0xd800 && c <= 0xdbff ? n - 1 : n);
  };
  const squash = (s) => s.replace(/\s+/g, ' ').trim();
  const inView = (r) => r.width >= 2 && r.height >= 2 && r.right > 0 && r.bottom > 0 && r.left < vw && r.top < vh;
  const alphaOf = (c) => {
    if (!c || c === 'transparent') return 0;
    const nums = c.match(/[0-9.]+/g) || [];
    return nums.length >= 4 ? parseFloat(nums[3]) : 1;
  };
  const labelOf = (el) => {
    for (const c of [el.getAttribute('aria-label'), el.alt, el.innerText, el.textContent]) {
      if (typeof c === 'string') { const t = squash(c); if (t) return t; }
    }
    return '';
  };
  const styles = new Map();
  const styleOf = (el) => { let s = styles.get(el); if (!s) { s = getComputedStyle(el); styles.set(el, s); } return s; };
  const bodyBg = styleOf(body).backgroundColor;
  const rootBg = styleOf(root).backgroundColor;
  const paintedBgOf = (el) => {
    for (let e = el; e; e = e.parentElement) {
      const c = styleOf(e).backgroundColor;
      if (alphaOf(c) > 0.05) return c;
    }
    return bodyBg || rootBg || 'rgba(0, 0, 0, 0)';
  };

  const nodes = [];
  const scrollers = [];
  for (const el of body.querySelectorAll('*')) {
    const cs = styleOf(el);
    const tag = el.tagName.toLowerCase();
    const r = el.getBoundingClientRect();
    if ((SCROLLING.has(cs.overflowY) || SCROLLING.has(cs.overflowX)) && round1(r.width) >= 8 && round1(r.height) >= 8) {
      scrollers.push({
        tag, role: el.getAttribute('role') || '',
        className: cut(typeof el.className === 'string' ? el.className : (el.getAttribute('class') || ''), 80),
        x: round1(r.left), y: round1(r.top), w: round1(r.width), h: round1(r.height),
        ox: cs.overflowX, oy: cs.overflowY, sbw: cs.scrollbarWidth || '', sbc: cs.scrollbarColor || '',
        clientH: el.clientHeight, scrollH: el.scrollHeight, clientW: el.clientWidth, scrollW: el.scrollWidth,
      });
    }
    if (nodes.length >= MAX_NODES) continue;
    if (!inView(r) || cs.display === 'none' || cs.visibility === 'hidden') continue;
    const role = el.getAttribute('role') || '';
    const label = labelOf(el);
    const kept = TAGS.has(tag) || ROLES.has(role) ||
      (label.length >= 1 && label.length <= 24 && r.width < 420 && r.height < 36) ||
      ((tag === 'path' || tag === 'g') && r.width < 40 && r.height < 40 && !label) ||
      (tag === 'circle' && r.width >= 140);
    if (!kept) continue;
    if (tag === 'img' && !label && !el.getAttribute('alt')) continue;
    if (r.width * r.height > 0.45 * vw * vh && !ROLES.has(role) && tag !== 'header' && tag !== 'main') continue;
    const weight = num(cs.fontWeight);
    const z = parseInt(cs.zIndex, 10);
    nodes.push({
      el,
      tag, role, axRole: typeof el.computedRole === 'string' ? el.computedRole : '', text: cut(label, 90),
      x: round1(r.left), y: round1(r.top), w: round1(r.width), h: round1(r.height),
      ox: cs.overflowX, oy: cs.overflowY,
      pad: [num(cs.paddingTop), num(cs.paddingRight), num(cs.paddingBottom), num(cs.paddingLeft)],
      bw: num(cs.borderTopWidth), radius: num(cs.borderTopLeftRadius),
      bg: cs.backgroundColor, color: cs.color, paintedBg: paintedBgOf(el),
      font: num(cs.fontSize), family: cut(cs.fontFamily || '', 80), weight: weight !== 0 ? weight : 400,
      tracking: cs.letterSpacing, transform: cs.textTransform,
      clip: cs.backgroundClip || cs.webkitBackgroundClip || '',
      backdrop: cs.backdropFilter || 'none', shadow: cs.boxShadow || 'none',
      outlineW: num(cs.outlineWidth), z: Number.isFinite(z) ? z : 0,
      position: cs.position, filter: cs.filter || 'none',
    });
  }

  // The focus probe: focus each focusable control in view and see whether it shows a ring.
  const before = document.activeElement;
  let probed = 0;
  for (const el of body.querySelectorAll('button, a, [role=button], [role=link], input, select, textarea, [tabindex]')) {
    if (probed >= MAX_PROBES) break;
    const tag = el.tagName.toLowerCase();
    const role = el.getAttribute('role');
    const tabindex = el.getAttribute('tabindex');
    const focusable = tag === 'button' || (tag === 'a' && el.hasAttribute('href')) || role === 'button' ||
      role === 'link' || tag === 'input' || tag === 'select' || tag === 'textarea' ||
      (tabindex !== null && tabindex !== '-1');
    if (!focusable || !inView(el.getBoundingClientRect())) continue;
    probed += 1;
    try { el.focus({ preventScroll: true }); } catch (e) { continue; }
    // In a document without focus (a background tab) the focus styles never apply: nothing to see.
    if (!el.matches(':focus')) continue;
    const cs = getComputedStyle(el);
    const outline = cs.outline || '';
    const ring = (num(cs.outlineWidth) > 0 && cs.outlineStyle !== 'none') ||
      (!!cs.boxShadow && cs.boxShadow !== 'none') ||
      (outline !== 'none' && outline !== '' && !outline.startsWith('0px') && !/(^|\s)(none|0px)(\s|$)/.test(outline));
    const r = el.getBoundingClientRect();
    const node = nodes.find((n) => n.tag === tag && Math.abs(n.x - r.left) < 1 && Math.abs(n.y - r.top) < 1);
    if (node) node.focusRing = ring;
  }
  try {
    if (before && before !== body && typeof before.focus === 'function') before.focus({ preventScroll: true });
    else if (document.activeElement && typeof document.activeElement.blur === 'function') document.activeElement.blur();
  } catch (e) { /* focus stays where the probe left it */ }
  for (const n of nodes) delete n.el;

  const siblingGroups = [];
  for (const parent of document.querySelectorAll('body, main, [role=main], header, [role=banner], section, nav, aside, footer')) {
    const picked = [];
    for (const child of parent.children) {
      const r = child.getBoundingClientRect();
      if (r.right > 0 && r.bottom > 0 && r.left < vw && r.top < vh && r.width >= 80 && r.height >= 40) picked.push([child, r]);
    }
    if (picked.length < 3 || picked.length > 8) continue;
    const widths = picked.map(([, r]) => r.width);
    const mean = widths.reduce((a, b) => a + b, 0) / widths.length;
    const dev = Math.sqrt(widths.reduce((a, w) => a + (w - mean) * (w - mean), 0) / widths.length);
    if (!(dev / mean <= 0.1)) continue;
    const inner = picked.map(([child, r]) => {
      const cs = styleOf(child);
      return {
        x: round1(r.left), y: round1(r.top), w: round1(r.width), h: round1(r.height),
        headings: child.querySelectorAll('h1,h2,h3,h4,[role=heading]').length,
        imgs: child.querySelectorAll('img,svg').length,
        buttons: child.querySelectorAll('button,a,[role=button]').length,
        textLen: squash(child.innerText || child.textContent || '').length,
        bw: num(cs.borderTopWidth), radius: num(cs.borderTopLeftRadius), shadow: cs.boxShadow !== 'none',
      };
    });
    siblingGroups.push({ parent: parent.tagName.toLowerCase(), count: picked.length, meanW: round1(mean), y: inner[0].y, inner });
  }

  const animNames = [];
  try {
    for (const a of document.getAnimations()) {
      const name = a.animationName || a.transitionProperty || '';
      if (name && name !== 'none') animNames.push(name);
    }
  } catch (e) { /* the names gathered so far */ }

  let reducedMotionRule = false;
  try {
    outer: for (const sheet of document.styleSheets) {
      let rules;
      try { rules = sheet.cssRules; } catch (e) { continue; }
      if (!rules) continue;
      for (const rule of rules) {
        if (typeof rule.conditionText === 'string' && rule.conditionText.includes('prefers-reduced-motion')) {
          reducedMotionRule = true;
          break outer;
        }
      }
    }
  } catch (e) { reducedMotionRule = false; }

  const rootStyle = styleOf(root);
  const bodyStyle = styleOf(body);
  return {
    viewport: {
      width: vw, height: vh, url: location.href, title: document.title,
      colorScheme: rootStyle.colorScheme || bodyStyle.colorScheme || '',
      bg: bodyBg, rootBg, fg: bodyStyle.color,
      scrollW: root.scrollWidth, clientW: root.clientWidth, scrollH: root.scrollHeight, clientH: root.clientHeight,
      reducedMotionPref: matchMedia('(prefers-reduced-motion: reduce)').matches,
      reducedMotionRule,
    },
    nodes, scrollers, siblingGroups, animNames,
  };
})())JS";

}  // namespace

std::string_view layout_capture_script() { return kScript; }

}  // namespace quorvex::browser
