'use strict';
// The pickup screen: the state comes whole with every change over /eventos; a pulse every two
// seconds says the server is there. Nothing here writes anything.
(function () {
  const listaPreparo = document.getElementById('lista-preparo');
  const listaPronto = document.getElementById('lista-pronto');
  const chamada = document.getElementById('chamada');
  const chamadaRotulo = document.getElementById('chamada-rotulo');
  const chamadaNome = document.getElementById('chamada-nome');
  const semConexao = document.getElementById('sem-conexao');
  const SILENCIO_MS = 5000;
  const CHAMADA_MS = 5000;

  // what the tests look at: the calls shown, the chimes played, the states received
  const gancho = { chamadas: [], sons: 0, estados: 0, conectado: false };
  window.kivPainel = gancho;

  let config = { voz: false };
  fetch('/config.json', { cache: 'no-store' }).then(r => r.json()).then(c => { config = c; }).catch(() => {});

  let vistos = null;          // ready keys of the last state; null before the first
  const fila = [];
  let chamando = false;
  let audio = null;
  let ultimoSinal = Date.now();
  let ultimaTentativa = Date.now();
  let fonte = null;

  function pedido(p, pronto) {
    const caixa = document.createElement('div');
    caixa.className = 'pedido';
    const rotulo = document.createElement('span');
    rotulo.className = 'rotulo';
    rotulo.textContent = p.rotulo;
    caixa.appendChild(rotulo);
    if (p.nome) {
      const nome = document.createElement('span');
      nome.className = 'nome';
      nome.textContent = p.nome;
      caixa.appendChild(nome);
    }
    if (!pronto && p.estimativa_min !== null && p.estimativa_min !== undefined) {
      const est = document.createElement('span');
      est.className = 'estimativa';
      est.textContent = '~' + p.estimativa_min + ' min';
      caixa.appendChild(est);
    }
    return caixa;
  }

  // newest first: what does not fit leaves from the end
  function preenche(lista, pedidos, pronto) {
    lista.replaceChildren(...pedidos.map(p => pedido(p, pronto)));
    while (lista.lastChild && lista.scrollHeight > lista.clientHeight + 1)
      lista.removeChild(lista.lastChild);
  }

  // two rising notes, made here: nothing is fetched
  function toca() {
    gancho.sons++;
    try {
      audio = audio || new (window.AudioContext || window.webkitAudioContext)();
      if (audio.state === 'suspended')
        audio.resume();
      const t = audio.currentTime + 0.05;
      [[659.25, 0], [987.77, 0.28]].forEach(([freq, atraso]) => {
        const osc = audio.createOscillator();
        const vol = audio.createGain();
        osc.type = 'sine';
        osc.frequency.value = freq;
        vol.gain.setValueAtTime(0.0001, t + atraso);
        vol.gain.exponentialRampToValueAtTime(0.5, t + atraso + 0.02);
        vol.gain.exponentialRampToValueAtTime(0.0001, t + atraso + 0.6);
        osc.connect(vol).connect(audio.destination);
        osc.start(t + atraso);
        osc.stop(t + atraso + 0.65);
      });
    } catch (e) {
      // a TV without sound still shows the call
    }
  }

  function fala(p) {
    if (!config.voz || !('speechSynthesis' in window))
      return;
    const dito = new SpeechSynthesisUtterance('Pedido ' + p.rotulo.split('').join(' ') + ', pronto');
    dito.lang = 'pt-BR';
    window.speechSynthesis.speak(dito);
  }

  function proxima() {
    if (chamando || fila.length === 0)
      return;
    const p = fila.shift();
    chamando = true;
    chamadaRotulo.textContent = p.rotulo;
    chamadaNome.textContent = p.nome || '';
    chamada.hidden = false;
    gancho.chamadas.push(p.rotulo);
    toca();
    fala(p);
    setTimeout(() => {
      chamada.hidden = true;
      chamando = false;
      proxima();
    }, CHAMADA_MS);
  }

  function sinal() {
    ultimoSinal = Date.now();
    gancho.conectado = true;
    semConexao.hidden = true;
  }

  function recebe(estado) {
    sinal();
    gancho.estados++;
    preenche(listaPreparo, estado.preparo, false);
    preenche(listaPronto, estado.pronto, true);
    const agora = new Set(estado.pronto.map(p => p.rotulo + '\u0000' + p.desde));
    // what was ready before the page opened is no news
    if (vistos !== null) {
      const novos = estado.pronto.filter(p => !vistos.has(p.rotulo + '\u0000' + p.desde));
      // the newest is called last, so it stays longest in view; a burst calls three at most
      novos.reverse().slice(-3).forEach(p => fila.push(p));
      while (fila.length > 3)
        fila.shift();
      proxima();
    }
    vistos = agora;
  }

  function conecta() {
    if (fonte)
      fonte.close();
    fonte = new EventSource('/eventos');
    fonte.addEventListener('estado', ev => {
      try {
        recebe(JSON.parse(ev.data));
      } catch (e) {
        // a broken event waits for the next one
      }
    });
    fonte.addEventListener('pulso', sinal);
  }

  setInterval(() => {
    const agora = Date.now();
    if (agora - ultimoSinal > SILENCIO_MS) {
      semConexao.hidden = false;
      gancho.conectado = false;
      if (agora - ultimaTentativa > 3000) {
        ultimaTentativa = agora;
        conecta();
      }
    }
  }, 1000);
  conecta();
})();
