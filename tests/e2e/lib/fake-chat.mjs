// The stand-in chat application of the Wine tests, started under Wine as "WeChat.exe" with a
// window titled 微信; its report file says what reached its input box and how often Enter came.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { programExe, toWindowsPath } from './program.mjs';

export function startFakeChat(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmarinth-chat-'));
  const exe = path.join(dir, 'WeChat.exe');
  fs.copyFileSync(path.join(path.dirname(programExe), '../tests/wine/fake_chat.exe'), exe);
  const report = path.join(dir, 'report.json');
  const child = spawn(process.env.VEL_WINE64 || '/usr/lib/wine/wine64',
    [exe, '--out=' + toWindowsPath(report), '--title=微信', '--x=120', '--y=80', '--w=800', '--h=600'],
    { stdio: 'ignore' });
  t.after(() => { child.kill('SIGKILL'); fs.rmSync(dir, { recursive: true, force: true }); });
  const read = () => { try { return JSON.parse(fs.readFileSync(report, 'utf8')); } catch { return null; } };
  return { read };
}
