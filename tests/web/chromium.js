// Debian's headless Chromium as the web tests and the web benchmark start it: WebGL2 on
// SwiftShader, nothing in the background, the profile in the folder given.
'use strict';
const puppeteer = require('puppeteer-core');

function launch(userDataDir, extraArgs = []) {
  const args = [
    '--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${userDataDir}`,
    ...extraArgs,
  ];
  // Chromium's sandbox cannot start as root (a CI container); everywhere else it stays on.
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
    protocolTimeout: 120000,
  });
}

module.exports = { launch };
