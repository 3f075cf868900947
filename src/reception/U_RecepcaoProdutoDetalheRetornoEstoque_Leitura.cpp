// The return-to-stock window's reading: the serial and keyboard readers, the barcode handed to
// the save, and the check of a box number against the outgoing invoice.
#include "forms/core/FalseWarnings.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque_Interno.h"
#include "reception/U_RetornoEstoque_Leitura.h"

using retorno_estoque::kMensagemLayout;

namespace {

// g++ 12 takes the concatenation for a copy out of bounds (forms/core/FalseWarnings.h).
KB_FALSE_STRING_BOUNDS_OFF
// What a read of a length no box barcode layout has is told.
std::string MensagemSemLayout(size_t posicoes) {
  return std::string(kMensagemLayout) + "\n\rCódigo de Barras lido com " + std::to_string(posicoes) +
         " posições.";
}
KB_FALSE_STRING_BOUNDS_ON

}  // namespace

void TF_RecepcaoProdutoDetalheRetornoEstoque::PausaLeitor() {
  try {
    ComPortLeitor.DiscardNull = true;
  } catch (...) {
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::RetomaLeitor() {
  if (parametroPeriferico.TipoLeitor != "S") return;
  try {
    if (!ComPortLeitor.Connected()) ComPortLeitor.Open();
    ComPortLeitor.ClearBuffer(true, true);
    ComPortLeitor.DiscardNull = false;
  } catch (...) {
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::FocaCodigoBarras() {
  try {
    if (FormaEntradaIndice() == 0 && parametroPeriferico.TipoLeitor == "L" &&
        pnlTopoCodBar->isVisibleTo(this) && edtCodBar->isEnabled() && forms::CanFocus(edtCodBar))
      SetActiveControl(edtCodBar);
  } catch (...) {
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ComDataPacketLeitorPacket(const std::string& packet) {
  vDadosEntrada = forms::Trim(packet);
  Layout.Carrega(vDadosEntrada);
  if (!Layout.Existe()) {
    ExibirMensagemExpedicao(MensagemSemLayout(vDadosEntrada.size()), 14);
    vDadosEntrada.clear();
    return;
  }
  if (lista_.MainTable.State() == db::TDataSetState::dsInsert) {
    Grava();
    PoeEmEdicao();
  }
  PausaLeitor();
  if (GroupBoxProdutos->isEnabled() && forms::CanFocus(grdItens)) SetActiveControl(grdItens);
  ProcessaLeituraCaixa();
  RetomaLeitor();
  vDadosEntrada.clear();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtCodBarExit() {
  const std::string t = forms::Trim(edtCodBar->text().toStdString());
  if (t.empty()) return;
  edtCodBar->clear();
  TrataCodigoBarras(t);
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::TrataCodigoBarras(const std::string& texto) {
  vDadosEntrada = forms::Trim(texto);
  Layout.Carrega(vDadosEntrada);
  bool resultado = false;
  if (Layout.Existe()) {
    resultado = ProcessaLeituraCaixa();
    vDadosEntrada.clear();
  } else {
    ExibirMensagemExpedicao(MensagemSemLayout(vDadosEntrada.size()), 14);
    vDadosEntrada.clear();
  }
  FocaCodigoBarras();
  return resultado;
}

// ---------------------------------------------------------------------------------------------
// Box checks.

bool TF_RecepcaoProdutoDetalheRetornoEstoque::validaCaixa(int16_t modo, const std::string& numeroCaixa) {
  using Situacao = recepcao::TCaixaNaNota::Situacao;
  const recepcao::TCaixaNaNota nota = recepcao::ConfereCaixaNaNota(
      Campo("ID_RECEPCAO_PRODUTO").Value(), Campo("SEQUENCIAL_NOTA_SAIDA").Value(), numeroCaixa);
  if (nota.situacao == Situacao::NaoEncontrada) {
    ExibirMensagemExpedicao(
        "Atenção!\r"
        "Caixa não encontrada no sistema ou não foi expedido para o documento informado!",
        14);
    return false;
  }
  if (nota.situacao == Situacao::JaLida) {
    ExibirMensagemExpedicao("Atenção!\rEsta Caixa ja foi recepcionada!", 28);
    return false;
  }
  if (modo == 1) {
    // The box read is weighed only by a load that settles from now on.
    EstadoBalanca.EsperaNovaLeitura();
    SetLedProduto(false);
    btnPesagem->setEnabled(false);
    edtPecas->setText(QString::fromStdString(nota.quantidade));
    edtProduto->setText(QString::fromStdString(nota.codigoProduto));
    edtProdutoExit();
  }
  return true;
}
