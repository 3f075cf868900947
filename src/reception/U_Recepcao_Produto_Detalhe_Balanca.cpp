// Entry modes and scale input of the detail window: the mode radio, the weighing fields by
// mode and type, the scale connection (serial or network), scale frames and the stable-weight rule.
#include "reception/U_Recepcao_Produto_Detalhe.h"

void TF_Recepcao_Produto_Detalhe::SetLedProduto(bool on) {
  LedProduto->setProperty("aceso", on);
  LedProduto->setStyleSheet(on ? QStringLiteral("background: #00c000; border-radius: 8px;")
                               : QStringLiteral("background: #404040; border-radius: 8px;"));
}

bool TF_Recepcao_Produto_Detalhe::LedProdutoLigado() const { return LedProduto->property("aceso").toBool(); }

// Not built yet: empty bodies that keep the window working without this road.
void TF_Recepcao_Produto_Detalhe::ConfiguraFormaEntrada() {}
void TF_Recepcao_Produto_Detalhe::HabilitaCamposPesagem() {}
void TF_Recepcao_Produto_Detalhe::ConfiguraBalanca() {}
void TF_Recepcao_Produto_Detalhe::ConfiguraLeitor() {}
void TF_Recepcao_Produto_Detalhe::ConfiguraObjetoBalanca() {}
void TF_Recepcao_Produto_Detalhe::AtivaPesagem() {}
void TF_Recepcao_Produto_Detalhe::AtivaPortaBalanca(bool) {}
void TF_Recepcao_Produto_Detalhe::AtualizaStatusBalanca() {}
void TF_Recepcao_Produto_Detalhe::FechaPortaBalanca() {}
bool TF_Recepcao_Produto_Detalhe::CategoriaPorFaixaPeso(double) { return false; }
void TF_Recepcao_Produto_Detalhe::ConfirmaPesagemAutomatica() {}
void TF_Recepcao_Produto_Detalhe::VerificaObrigaNumeroCaixa() {}
void TF_Recepcao_Produto_Detalhe::cbGancheiraClick() {}
void TF_Recepcao_Produto_Detalhe::SpeedButton2Click() {}
