// The stub game run alone (mode 1) with the adapter's messages recorded: the transcript holds
// the task the game made, the shell's answer from the run's input and the task's end, in order.
//
// node transcript.test.mjs <velmo> <package zip> <answers.json>

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const [velmo, packageZip, answers] = process.argv.slice(2);

test('a task, the shell\'s answer and the end are in the transcript', () => {
    const home = mkdtempSync(path.join(tmpdir(), 'wagame-transcript-'));
    try {
        const transcriptPath = path.join(home, 't.jsonl');
        const run = spawnSync(velmo, ['--headless', '--frames', '5', '--size', '16x16', '--scale', '1',
            '--option', 'runtime.mode=1', '--option', 'Entry=' + packageZip, '--record-adapter-messages',
            '--input', answers, '--transcript', transcriptPath], {
            env: Object.assign({}, process.env, { VELMO_HOME: home, MESA_GLES_VERSION_OVERRIDE: '2.0' }),
            encoding: 'utf8',
        });
        assert.equal(run.status, 0, run.stderr);
        const entries = readFileSync(transcriptPath, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
        const at = (op, name) => entries.findIndex((e) => e.op === op && e.name === name);
        const created = at('callnative', 'RTObjCreate');
        const answered = at('calljs', 'RTObjMsg');
        const destroyed = at('callnative', 'RTObjDestroy');
        assert.ok(created >= 0 && answered > created && destroyed > answered, JSON.stringify(entries));
        assert.deepEqual(JSON.parse(entries[created].value),
            { type: 'ShowModal@', obj: 1, data: { title: 'Hi' } });
        assert.deepEqual(JSON.parse(entries[answered].value), { obj: 1, cmd: 'success', data: { confirm: true } });
        assert.equal(entries[answered].frame, 1);
        assert.deepEqual(JSON.parse(entries[destroyed].value), { obj: 1 });
        assert.equal(entries.filter((e) => e.op === 'callnative' && e.name === '@onState' &&
            e.value === '{"state":"running"}').length, 1, 'running once');
    } finally {
        rmSync(home, { recursive: true, force: true });
    }
});
