// The update notice's decisions: the version answer, banner and pop-up over the stored times,
// the banner's and the dialog's texts for each kind of answer, the log lines and the addresses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DAY_MS, badgeTarget, bannerShown, bannerText, detailText, downloadTarget, isWebAddress, noUpdateLine, popupDue, readTime,
  updateLine, versionCheckAnswer,
} from '../../../ui/lib/update.js';

const NOW = 1_750_000_000_000;
const optional = { has_update: true, must_update: false, version: '1.0.8', notes: '', download_url: '', page_url: '' };
const required = { ...optional, must_update: true };
const ago = (ms) => String(NOW - ms);

test('the version answer: data only from a 2xx JSON body with code 0', () => {
  const data = { has_update: true };
  const cases = [
    [200, JSON.stringify({ code: 0, data }), data],
    [200, JSON.stringify({ code: 0 }), null],
    [200, JSON.stringify({ code: 0, data: [1] }), null],
    [200, JSON.stringify({ code: 200, data }), null],
    [200, JSON.stringify({ code: 1, data }), null],
    [500, JSON.stringify({ code: 0, data }), null],
    [304, JSON.stringify({ code: 0, data }), null],
    [200, '<html>', null],
    [200, '', null],
  ];
  for (const [status, text, want] of cases) assert.deepEqual(versionCheckAnswer(status, text), want, `${status} ${text}`);
});

test('stored times: digits only, anything else counts as never', () => {
  for (const [text, want] of [['1700000000000', 1700000000000], [' 5 ', 5], ['0', 0], ['', null], ['abc', null], ['-5', null],
    ['1e3', null], [null, null], ['99999999999999999999', null]]) {
    assert.equal(readTime(text), want, String(text));
  }
});

test('whether the banner shows', () => {
  const cases = [
    // update, dismissed in this load, stored dismissal, shown
    [null, false, null, false],
    [{ ...optional, has_update: false }, false, null, false],
    [optional, false, null, true],
    [optional, true, null, false],
    [optional, false, ago(1000), false],
    [optional, false, ago(DAY_MS - 1), false],
    [optional, false, ago(DAY_MS), true],
    [optional, false, '0', true],
    [optional, false, 'garbage', true],
    [required, false, ago(1000), true],
    [required, true, null, false],
  ];
  for (const [update, dismissed, dismissedAt, want] of cases) {
    assert.equal(bannerShown({ update, dismissed, dismissedAt, now: NOW }), want, JSON.stringify([update && update.must_update, dismissed, dismissedAt]));
  }
});

test('whether the pop-up is due', () => {
  const cases = [
    [null, null, false],
    [optional, null, true],
    [optional, 'x', true],
    [optional, ago(1000), false],
    [optional, ago(DAY_MS - 1), false],
    [optional, ago(DAY_MS), true],
    [required, ago(1000), true],
    [required, String(NOW), true],
  ];
  for (const [update, lastPopupAt, want] of cases) {
    assert.equal(popupDue({ update, lastPopupAt, now: NOW }), want, JSON.stringify([update && update.must_update, lastPopupAt]));
  }
});

test('the dialog text and the download target for each kind of answer', () => {
  const cases = [
    ['no addresses', { ...optional }, '1.0.7',
      ['当前版本：v1.0.7', '最新版本：v1.0.8', '', '请到官网下载最新版本。'], { toast: '请联系客服获取最新版本' }],
    ['only a page', { ...optional, page_url: ' https://x/dl ' }, '1.0.7',
      ['当前版本：v1.0.7', '最新版本：v1.0.8', '', '请到官网下载最新版本。'], { url: 'https://x/dl' }],
    ['an installer', { ...optional, download_url: 'https://x/a.exe', notes: ' 修复\n新增 ' }, '1.0.7',
      ['当前版本：v1.0.7', '最新版本：v1.0.8', '', '本次更新：', '修复\n新增', '', '现在去下载安装包吗？', '下载后双击安装即可覆盖旧版本，话术数据不会丢失。'],
      { url: 'https://x/a.exe' }],
    ['an installer and a page, required', { ...required, download_url: 'https://x/a.exe', page_url: 'https://x/dl' }, '',
      ['当前版本：v未知', '最新版本：v1.0.8', '', '这个版本需要更新后才能继续使用。', '现在去下载安装包吗？'], { url: 'https://x/dl' }],
    ['a blank installer', { ...optional, download_url: '   ' }, '1.0.7',
      ['当前版本：v1.0.7', '最新版本：v1.0.8', '', '请到官网下载最新版本。'], { toast: '请联系客服获取最新版本' }],
  ];
  for (const [what, update, own, lines, target] of cases) {
    assert.equal(detailText(own, update), lines.join('\n'), what);
    assert.deepEqual(downloadTarget(update), target, what);
  }
});

test('the banner text, the badge address and the log lines', () => {
  assert.deepEqual(bannerText(optional), { title: '发现新版本 v1.0.8', notes: '有新版本可用，建议更新到最新版。' });
  assert.deepEqual(bannerText({ ...required, notes: '  a\nb\nc  ' }), { title: '发现新版本 v1.0.8（需要更新）', notes: 'a\nb\nc' });
  assert.equal(badgeTarget({ page_url: 'https://p', download_url: 'https://d' }, 'https://site'), 'https://p');
  assert.equal(badgeTarget({ page_url: ' ', download_url: 'https://d' }, 'https://site'), 'https://d');
  assert.equal(badgeTarget(null, 'https://site/'), 'https://site/download.html');
  assert.equal(noUpdateLine('1.0.7', null), '[update] 本机 v1.0.7，无更新（接口无响应）');
  assert.equal(noUpdateLine('1.0.7', { has_update: false, version: '1.0.7' }), '[update] 本机 v1.0.7，无更新（最新 v1.0.7）');
  assert.equal(updateLine('1.0.7', { ...required, download_url: 'https://x' }), '[update] 本机 v1.0.7 → 最新 v1.0.8，must_update=1，download_url=有');
  assert.equal(updateLine('1.0.7', optional), '[update] 本机 v1.0.7 → 最新 v1.0.8，must_update=0，download_url=无');
  for (const [url, ok] of [['https://x/dl', true], ['http://x', true], ['javascript:alert(1)', false], ['file:///C:/x.exe', false],
    ['ftp://x', false], ['', false], ['/download.html', false]]) {
    assert.equal(isWebAddress(url), ok, url);
  }
});
