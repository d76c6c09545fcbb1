// The local backend as the hosted backend's own JavaScript client sees it: sign-in, refresh,
// the cloud-save and allow-list tables, and a private channel with presence and broadcast.
// Run by scripts/server-js-test.sh with VIRLA_URL, VIRLA_KEY and the accounts it made.
import assert from 'node:assert/strict';
import { createClient } from '@supabase/supabase-js';
import WebSocket from 'ws';

const url = process.env.VIRLA_URL;
const key = process.env.VIRLA_KEY;
const PASSWORD = 'una clave larga';

function client() {
  return createClient(url, key, {
    auth: { persistSession: false, autoRefreshToken: false },
    // Node 20 has no WebSocket of its own; the server speaks the channel protocol 1.0.0.
    realtime: { transport: WebSocket, vsn: '1.0.0' },
  });
}

// Resolves when `test` holds, checked after each event; fails after 10 s.
function waitFor(what, subscribe) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no llegó: ' + what)), 10000);
    subscribe((value) => {
      clearTimeout(timer);
      resolve(value);
    });
  });
}

const results = [];
async function check(name, body) {
  try {
    await body();
    results.push([name, null]);
    console.log('ok   ' + name);
  } catch (e) {
    results.push([name, e]);
    console.log('FALLA ' + name + ': ' + (e && e.stack ? e.stack : e));
  }
}

const ana = client();
const beto = client();
const admin = client();
let anaId = '';
let betoId = '';

await check('sign-in with e-mail and password', async () => {
  for (const [c, mail] of [[ana, 'ana@virla.test'], [beto, 'beto@virla.test'], [admin, 'jefa@virla.test']]) {
    const { data, error } = await c.auth.signInWithPassword({ email: mail, password: PASSWORD });
    assert.equal(error, null);
    assert.equal(data.user.email, mail);
    assert.ok(data.session.access_token);
    assert.ok(data.session.refresh_token);
  }
  anaId = (await ana.auth.getSession()).data.session.user.id;
  betoId = (await beto.auth.getSession()).data.session.user.id;
  const wrong = await client().auth.signInWithPassword({ email: 'ana@virla.test', password: 'otra' });
  assert.ok(wrong.error);
  assert.equal(wrong.error.message, 'Correo o contraseña incorrectos');
});

await check('refresh gives a new session', async () => {
  const before = (await ana.auth.getSession()).data.session;
  const { data, error } = await ana.auth.refreshSession();
  assert.equal(error, null);
  assert.notEqual(data.session.access_token, before.access_token);
  assert.notEqual(data.session.refresh_token, before.refresh_token);
  assert.equal(data.user.id, anaId);
});

const saves = (c) => c.from('virla_partidas');

await check('upsert and replace of one\'s own save', async () => {
  let r = await saves(ana).upsert({ user_id: anaId, ranura: 1, guardada: 100, datos: { nombre: 'Mishi', nivel: 1 } },
    { onConflict: 'user_id,ranura' });
  assert.equal(r.error, null);
  r = await saves(ana).upsert({ user_id: anaId, ranura: 1, guardada: 200, datos: { nombre: 'Mishi', nivel: 2 } },
    { onConflict: 'user_id,ranura' });
  assert.equal(r.error, null);
  const { data, error } = await saves(ana).select('ranura,guardada,datos');
  assert.equal(error, null);
  assert.deepEqual(data, [{ ranura: 1, guardada: 200, datos: { nombre: 'Mishi', nivel: 2 } }]);
  const wrongKey = await saves(ana).upsert({ user_id: anaId, ranura: 1, guardada: 300, datos: {} },
    { onConflict: 'ranura' });
  assert.ok(wrongKey.error);
  assert.equal(wrongKey.status, 400);
});

await check('list insert', async () => {
  const { error, status } = await saves(ana).insert([
    { ranura: 2, guardada: 20, datos: { n: 2 } },
    { ranura: 3, guardada: 30, datos: { n: 3 } },
  ]);
  assert.equal(error, null);
  assert.equal(status, 201);
});

await check('select with filter and order', async () => {
  let { data, error } = await saves(ana).select('ranura,guardada').order('ranura', { ascending: false });
  assert.equal(error, null);
  assert.deepEqual(data, [{ ranura: 3, guardada: 30 }, { ranura: 2, guardada: 20 }, { ranura: 1, guardada: 200 }]);
  ({ data, error } = await saves(ana).select('datos').eq('ranura', 2));
  assert.equal(error, null);
  assert.deepEqual(data, [{ datos: { n: 2 } }]);
  const bad = await saves(ana).select('ranura').eq('datos', '{}');
  assert.equal(bad.status, 400);
});

await check('delete', async () => {
  const { error } = await saves(ana).delete().eq('ranura', 3);
  assert.equal(error, null);
  const { data } = await saves(ana).select('ranura').order('ranura');
  assert.deepEqual(data, [{ ranura: 1 }, { ranura: 2 }]);
});

await check('another account\'s rows are invisible and unwritable', async () => {
  let { data, error } = await saves(beto).select('ranura');
  assert.equal(error, null);
  assert.deepEqual(data, []);
  ({ data } = await saves(beto).select('ranura').eq('user_id', anaId));
  assert.deepEqual(data, []);
  const forged = await saves(beto).upsert({ user_id: anaId, ranura: 1, guardada: 999, datos: {} },
    { onConflict: 'user_id,ranura' });
  assert.equal(forged.status, 403);
  await saves(beto).delete().eq('ranura', 1);
  ({ data } = await saves(ana).select('guardada').eq('ranura', 1));
  assert.deepEqual(data, [{ guardada: 200 }]);
});

await check('the allow-list is for administrators only', async () => {
  const tried = await beto.from('virla_invitados').insert({ email: 'colado@virla.test', nombre: 'X' });
  assert.equal(tried.status, 403);
  const looked = await beto.from('virla_invitados').select('email');
  assert.equal(looked.status, 403);
  const added = await admin.from('virla_invitados').upsert({ email: 'luna@virla.test', nombre: 'Luna' },
    { onConflict: 'email', ignoreDuplicates: true });
  assert.equal(added.error, null);
  const { data, error } = await admin.from('virla_invitados').select('email,nombre').order('agregado');
  assert.equal(error, null);
  assert.deepEqual(data, [{ email: 'luna@virla.test', nombre: 'Luna' }]);
  const removed = await admin.from('virla_invitados').delete().eq('email', 'luna@virla.test');
  assert.equal(removed.error, null);
});

await check('a private channel with presence and broadcast', async () => {
  const topic = 'virla:GATO-11';
  const join = async (c, id) => {
    await c.realtime.setAuth((await c.auth.getSession()).data.session.access_token);
    const ch = c.channel(topic, { config: { private: true, presence: { key: id }, broadcast: { self: false } } });
    return ch;
  };
  const a = await join(ana, anaId);
  const b = await join(beto, betoId);
  const heard = waitFor('broadcast de Ana', (done) =>
    b.on('broadcast', { event: 'hola' }, (msg) => done(msg)));
  const seesBeto = waitFor('presencia de Beto', (done) =>
    a.on('presence', { event: 'sync' }, () => {
      if (a.presenceState()[betoId]) done(a.presenceState());
    }));
  for (const [ch, name] of [[a, 'Ana'], [b, 'Beto']]) {
    const status = await waitFor('entrada al canal', (done) =>
      ch.subscribe((s, err) => { if (s !== 'SUBSCRIBED' && err) done(String(err)); else done(s); }));
    assert.equal(status, 'SUBSCRIBED');
    assert.equal(await ch.track({ name }), 'ok');
  }
  const state = await seesBeto;
  assert.equal(state[betoId][0].name, 'Beto');
  assert.equal(await a.send({ type: 'broadcast', event: 'hola', payload: { texto: 'miau' } }), 'ok');
  const msg = await heard;
  assert.equal(msg.payload.texto, 'miau');
  assert.equal(msg.payload.id, anaId, 'the server stamps the sender');
  await ana.removeAllChannels();
  await beto.removeAllChannels();
});

const failed = results.filter(([, e]) => e).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
