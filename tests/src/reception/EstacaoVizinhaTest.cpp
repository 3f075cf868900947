// The other station of EstacaoVizinha.h: run only as a process of its own by that header.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "EstacaoVizinha.h"
#include "base/U_Datamodule_Library.h"
#include "base/U_MensagemPadrao.h"
#include "base/Webhooks.API.Conn.h"
#include "db/TDatabase.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "host/Library.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Encerrar.h"

namespace {

// The operator's answer to every question is yes; each dialog's text is kept for the reply.
class Operador : public forms::DialogPresenter {
 public:
  Operador() { anterior_ = forms::SetDialogPresenter(this); }
  ~Operador() override { forms::SetDialogPresenter(anterior_); }
  int Present(forms::DialogRequest& r) override {
    textos.push_back(r.text);
    for (int b : r.buttons)
      if (b == forms::mrYes) return forms::mrYes;
    return r.buttons.empty() ? forms::mrOk : r.buttons.front();
  }
  std::vector<std::string> textos;

 private:
  forms::DialogPresenter* anterior_ = nullptr;
};

void Responde(const std::string& texto) {
  std::cout << "R " << SemQuebras(texto) << std::endl;
}

TEST(EstacaoVizinha, DISABLED_Estacao) {
  const char* banco = std::getenv("KB_ESTACAO_BANCO");
  const char* senha = std::getenv("KB_ESTACAO_SENHA");
  if (!banco || !senha || !std::getenv("KB_ESTACAO_VIZINHA")) GTEST_SKIP();
  if (const char* limite = std::getenv("KB_ESTACAO_TEMPO_LIMITE_MS"))
    TConexao::SetTempoLimitePadraoMs(std::atoi(limite));
  QTemporaryDir pasta;
  erp::InstallSessionFactory();
  auto sessao = erp::OpenSession(banco, "OPERADOR");
  // How long the station waits for another station's write lock before it gives up.
  if (const char* espera = std::getenv("KB_ESTACAO_ESPERA_BANCO_MS"))
    sessao->SetBusyTimeout(std::atoi(espera));
  if (const char* tentativas = std::getenv("KB_ESTACAO_TENTATIVAS_AO_SAIR"))
    recepcao::SetTentativasAoSair(std::atoi(tentativas));
  kb::LibraryLoad(pasta.path().toStdString());
  kb::DBSync(sessao.get());
  DataModule_Library->Database1.Params.SetText("SERVER NAME=" + std::string(banco) +
                                               "\nUSER NAME=OPERADOR\nPASSWORD=" + senha);
  Operador operador;
  std::vector<std::string> mensagens;
  // The floor's message windows come up in their own modal loop: read, then answered with OK.
  QTimer leitor;
  leitor.setInterval(20);
  QObject::connect(&leitor, &QTimer::timeout, [&] {
    if (auto* m = qobject_cast<TF_MensagemPadrao*>(QApplication::activeModalWidget())) {
      if (!m->isVisible() || !m->btnOk->isVisible()) return;
      mensagens.push_back(m->lblMsg->text().toStdString());
      m->btnOk->click();
    }
  });
  leitor.start();
  const auto mostradas = [&] {
    std::string todas;
    for (const std::string& t : operador.textos) todas += " | " + t;
    for (const std::string& t : mensagens) todas += " | " + t;
    operador.textos.clear();
    mensagens.clear();
    return todas;
  };

  std::unique_ptr<TF_Recepcao_Produto> lista;
  TF_Recepcao_Produto_Detalhe* detalhe = nullptr;
  const auto abreLista = [&](int id, const std::string& tipo) {
    if (!lista) {
      lista = std::make_unique<TF_Recepcao_Produto>();
      lista->FormShow();
    }
    lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo(tipo)->posicao);
    lista->cbAbertos->setChecked(true);
    lista->cbEncerrados->setChecked(true);
    lista->AtualizaGrid();
    lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id}));
    lista->MainTableAfterScroll();
  };
  const auto caixas = [&](int id) {
    auto st =
        sessao->Prepare("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
                        std::to_string(id));
    st->Step();
    return st->Column(0).AsInteger();
  };

  QEventLoop fim;
  std::deque<std::string> comandos;
  std::string entrada;
  int recepcao = 0;
  bool saiu = false;
  std::function<void()> executa = [&] {
    if (comandos.empty()) return;
    const std::string linha = comandos.front();
    comandos.pop_front();
    std::istringstream partes(linha);
    std::string comando, tipo;
    partes >> comando;
    if (comando == "ABRE") {
      partes >> recepcao >> tipo;
      abreLista(recepcao, tipo);
      detalhe = dynamic_cast<TF_Recepcao_Produto_Detalhe*>(lista->F_Recepcao_Produto_Detalhe());
      // Answered once the window's modal loop runs (or at once when it did not open).
      QTimer::singleShot(0, [&] {
        const bool aberta = detalhe && detalhe->isVisible();
        Responde(std::string(aberta && detalhe->GroupBoxPesagem->isEnabled() ? "ALTERA" : "CONSULTA") +
                 mostradas());
      });
      lista->B_AlteraClick();
    } else if (comando == "PESA") {
      std::string peso;
      partes >> peso;
      detalhe->SetFormaEntradaIndice(1);
      detalhe->edProduto->setText(QStringLiteral("1010"));
      detalhe->edPeso->setText(QString::fromStdString(peso));
      detalhe->edPecas->setText(QStringLiteral("1"));
      try {
        detalhe->B_PesagemClick(nullptr);
      } catch (const forms::EAbort&) {
      } catch (const std::exception& e) {
        mensagens.push_back(e.what());
      }
      Responde(std::to_string(caixas(recepcao)) + mostradas());
    } else if (comando == "FECHA") {
      detalhe->Cancela();
      if (detalhe->MainTable) detalhe->MainTable->Cancel();
      detalhe->SetModalResult(forms::mrCancel);
      Responde("FECHADA");
    } else if (comando == "ENCERRA") {
      partes >> recepcao >> tipo;
      abreLista(recepcao, tipo);
      try {
        lista->B_EncerraClick();
      } catch (const forms::EAbort&) {
      } catch (const std::exception& e) {
        mensagens.push_back(e.what());
      }
      Responde(lista->B_Encerra->text().toStdString() + mostradas());
    } else if (comando == "SAI") {
      // The operator closes the list and the plug-in ends: what they show on the way is answered.
      if (lista) lista->Close();
      lista.reset();
      kb::LibraryExit();
      saiu = true;
      Responde("SAI" + mostradas());
      fim.quit();
    } else {
      Responde("?" + linha);
    }
  };
  QSocketNotifier stdinLido(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&stdinLido, &QSocketNotifier::activated, [&] {
    char bloco[4096];
    const ssize_t n = ::read(STDIN_FILENO, bloco, sizeof bloco);
    if (n <= 0) {
      stdinLido.setEnabled(false);
      fim.quit();
      return;
    }
    entrada.append(bloco, static_cast<size_t>(n));
    for (size_t p; (p = entrada.find('\n')) != std::string::npos;) {
      comandos.push_back(entrada.substr(0, p));
      entrada.erase(0, p + 1);
      // Each command runs from the event loop, so that one waiting in a modal window (ABRE)
      // leaves the next ones free to run inside it.
      QTimer::singleShot(0, executa);
    }
  });
  Responde("PRONTA");
  fim.exec();
  leitor.stop();
  lista.reset();
  if (!saiu) kb::LibraryExit();
  db::TDatabase::SetSessionFactory(nullptr);
}

}  // namespace
