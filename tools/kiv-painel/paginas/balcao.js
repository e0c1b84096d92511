'use strict';
// The counter: the number typed and Enter, or a click on a ready number, marks it handed over.
// The PIN stays in this page only; the server checks it on every mark.
(function () {
  const form = document.getElementById('entrega');
  const pin = document.getElementById('pin');
  const numero = document.getElementById('numero');
  const mensagem = document.getElementById('mensagem');
  const prontos = document.getElementById('prontos');
  const semConexao = document.getElementById('sem-conexao');
  let ultimoSinal = Date.now();
  let fonte = null;

  function diz(texto, erro) {
    mensagem.textContent = texto;
    mensagem.className = erro ? 'erro' : '';
  }

  function entrega(rotulo) {
    if (!pin.value) {
      diz('Digite o PIN.', true);
      pin.focus();
      return;
    }
    const corpo = new URLSearchParams({ pin: pin.value, rotulo: rotulo });
    fetch('/balcao/entrega', { method: 'POST', body: corpo, cache: 'no-store' })
      .then(r => r.json().then(j => [r.status, j]))
      .then(([status, j]) => {
        if (status === 200) {
          diz(j.mensagem, false);
          numero.value = '';
        } else {
          diz(j.erro || ('Falha ' + status), true);
        }
        numero.focus();
      })
      .catch(() => diz('Sem conexão com o painel.', true));
  }

  form.addEventListener('submit', ev => {
    ev.preventDefault();
    const rotulo = numero.value.trim();
    if (rotulo)
      entrega(rotulo);
  });

  function mostra(estado) {
    ultimoSinal = Date.now();
    semConexao.hidden = true;
    prontos.replaceChildren(...estado.pronto.map(p => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'pronto';
      b.textContent = p.rotulo;
      b.addEventListener('click', () => entrega(p.rotulo));
      return b;
    }));
  }

  function conecta() {
    if (fonte)
      fonte.close();
    fonte = new EventSource('/eventos');
    fonte.addEventListener('estado', ev => { try { mostra(JSON.parse(ev.data)); } catch (e) { } });
    fonte.addEventListener('pulso', () => { ultimoSinal = Date.now(); semConexao.hidden = true; });
  }
  setInterval(() => {
    if (Date.now() - ultimoSinal > 5000) {
      semConexao.hidden = false;
      ultimoSinal = Date.now();
      conecta();
    }
  }, 1000);
  conecta();
  pin.focus();
})();
