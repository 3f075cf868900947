#include "printing/common/PassosCertificado.h"

#include <QLineEdit>
#include <QString>
#include <memory>

#include "base/U_VESKA.h"
#include "db/TQuery.h"
#include "forms/Dialogs.h"
#include "forms/NumEdit.h"
#include "peripherals/Rotinas.h"
#include "printing/common/U_CertificadoInspecao.h"

namespace cert {

namespace {

std::unique_ptr<db::TQuery> NovaQuery() {
  auto q = std::make_unique<db::TQuery>();
  q->DatabaseName = "Data_Base";
  return q;
}

}  // namespace

std::string Composto(const std::string& texto) {
  return QString::fromStdString(texto).normalized(QString::NormalizationForm_C).toStdString();
}

std::string ObservacaoCertificado(TF_CertificadoInspecao** janela) {
  return Composto(Campo(janela, "OBSERVACAO_CERTIFICADO"));
}

std::string Copia(const std::string& texto, int n) {
  return QString::fromStdString(texto).left(n < 0 ? 0 : n).toStdString();
}

std::string TrocaQuebrasLinha(const std::string& texto) {
  QString s = QString::fromStdString(texto);
  const int n = static_cast<int>(QString::fromStdString(forms::Trim(texto)).size());
  for (int i = 0; i < n && i < s.size(); ++i)
    if (s[i] == QChar(13) || s[i] == QChar(10)) s[i] = QChar(' ');
  return s.toStdString();
}

// --- edible check

std::string PrimeiraLinhaComestivel(const std::string& programa) {
  return "SELECT " + programa + " DISTINCT NVL(PROD.COMESTIVEL, 0) COMESTIVEL ";
}

int VerificaProdutoComestivel(TF_CertificadoInspecao** janela, EscopoComestivel escopo,
                              const std::string& programa, const std::string& programaPedido) {
  auto q = NovaQuery();
  if (escopo == EscopoComestivel::ListaPedidos) {
    q->SQL.Add(PrimeiraLinhaComestivel(programa));
    q->SQL.Add("  FROM VESKA_MAT.NOTA_SAIDA         NOTA,");
    q->SQL.Add("       VESKA_VEN.ITEM_SAIDA_PRODUTO ITEM,");
    q->SQL.Add("       VESKA_VEN.PRODUTO            PROD");
    q->SQL.Add(" WHERE NOTA.SEQUENCIAL_NOTA_SAIDA = ITEM.SEQUENCIAL_NOTA_SAIDA");
    q->SQL.Add("   AND ITEM.SEQUENCIAL_PRODUTO = PROD.SEQUENCIAL_PRODUTO");
    q->SQL.Add("   AND NOTA.SEQUENCIAL_PEDIDO in (SELECT NUMERO FROM VESKA.CLAUSULA_IN WHERE CHAVE=0)");
  } else {
    q->SQL.Add("SELECT " + (programaPedido.empty() ? std::string() : programaPedido + " ") +
               "DISTINCT NVL(PROD.COMESTIVEL,0) COMESTIVEL ");
    q->SQL.Add("  FROM VESKA_MAT.NOTA_SAIDA NOTA ");
    q->SQL.Add("     , VESKA_VEN.ITEM_SAIDA_PRODUTO ITEM ");
    q->SQL.Add("     , VESKA_VEN.PRODUTO PROD");
    q->SQL.Add(" WHERE NOTA.SEQUENCIAL_NOTA_SAIDA = ITEM.SEQUENCIAL_NOTA_SAIDA");
    q->SQL.Add("   AND ITEM.SEQUENCIAL_PRODUTO    = PROD.SEQUENCIAL_PRODUTO ");
    q->SQL.Add("   AND NOTA.SEQUENCIAL_PEDIDO     = :SEQUENCIAL_PEDIDO");
    q->ParamByName("SEQUENCIAL_PEDIDO")
        .SetAsInteger((*janela)->Q_RelatorioFrig.FieldByName("SEQUENCIAL_PEDIDO").AsInteger());
  }
  q->Open();
  if (q->IsEmpty()) {
    forms::MessageDlg("Não há produtos para imprimir!", forms::mtError, {forms::mbOK});
    forms::Abort();
  }
  const int primeiro = static_cast<int>(q->FieldByName("COMESTIVEL").AsInteger());
  for (; !q->Eof(); q->Next())
    if (q->FieldByName("COMESTIVEL").AsInteger() == 1) return 1;
  return primeiro;
}

// --- batch document stamp

std::string TipoDocumento(TF_CertificadoInspecao** janela) {
  return (*janela)->VizuviRadioGroup1->ItemIndex() == 0 ? "G" : "C";
}

void GravaDocumentoLoteEntrada(TF_CertificadoInspecao** janela, VarianteGravacao variante,
                               const ComentariosGravacao& comentarios) {
  const std::string tipo = TipoDocumento(janela);
  const std::string select = comentarios.select.empty() ? "SELECT" : "SELECT " + comentarios.select;
  const std::string update = comentarios.update.empty() ? "UPDATE" : "UPDATE " + comentarios.update;
  auto q = NovaQuery();
  q->SQL.Add("BEGIN");
  q->SQL.Add("FOR REG IN (" + select + " LE.ID_LOTE_ENTRADA");
  q->SQL.Add("              FROM VESKA_FIS.EMPRESA E,");
  q->SQL.Add("                   VESKA_VEN.PEDIDO P,");
  q->SQL.Add("                   VESKA_VEN.ITEM_PEDIDO IP,");
  q->SQL.Add("                   VESKA_VEN.ITEM_PEDIDO_LOTE IPL,");
  q->SQL.Add("                   VESKA_PCP.LOTE_ENTRADA LE");
  q->SQL.Add("             WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
  q->SQL.Add("               AND P.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO");
  q->SQL.Add("               AND IP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO");
  q->SQL.Add("               AND IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE");
  q->SQL.Add("               AND TO_CHAR(E.SIF) = LE.CODIGO_SIF");
  if (variante == VarianteGravacao::PorDocumento) {
    q->SQL.Add(
        "               AND IP.SEQUENCIAL_PEDIDO IN (select numero from veska.clausula_in where chave = 0))");
  } else {
    q->SQL.Add("               AND IP.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO");
    q->SQL.Add("               AND IP.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO)");
  }
  q->SQL.Add(" LOOP");
  q->SQL.Add("   " + update + " VESKA_PCP.LOTE_ENTRADA");
  q->SQL.Add("      SET TIPO_DOCUMENTO = :TIPO_DOCUMENTO,");
  q->SQL.Add("          NUMERO_DOCUMENTO = :NUMERO_DOCUMENTO");
  q->SQL.Add("    WHERE ID_LOTE_ENTRADA = REG.ID_LOTE_ENTRADA;");
  q->SQL.Add(" END LOOP;");
  q->SQL.Add("END;");
  if (variante == VarianteGravacao::PorItem) {
    db::TQuery& r = (*janela)->Q_RelatorioFrig;
    q->ParamByName("SEQUENCIAL_PEDIDO").SetAsInteger(r.FieldByName("SEQUENCIAL_PEDIDO").AsInteger());
    q->ParamByName("SEQUENCIAL_PRODUTO").SetAsInteger(r.FieldByName("SEQUENCIAL_PRODUTO").AsInteger());
  }
  q->ParamByName("TIPO_DOCUMENTO").SetAsString(tipo);
  q->ParamByName("NUMERO_DOCUMENTO").SetAsInteger((*janela)->NumeroDocumentoEmitido);
  q->ExecSQL();
}

// --- choice of a printed text

std::string TextoEdit(TF_CertificadoInspecao** janela, QLineEdit* TF_CertificadoInspecao::*edit) {
  return ((**janela).*edit)->text().toStdString();
}

std::string Campo(TF_CertificadoInspecao** janela, const std::string& campo) {
  return (*janela)->Q_RelatorioFrig.FieldByName(campo).AsString();
}

std::string EscolheTextoAparado(TF_CertificadoInspecao** janela, QLineEdit* TF_CertificadoInspecao::*edit,
                                const std::string& campo) {
  const std::string texto = TextoEdit(janela, edit);
  return forms::Trim(texto).empty() ? Campo(janela, campo) : texto;
}

std::string EscolheTextoSimples(TF_CertificadoInspecao** janela, QLineEdit* TF_CertificadoInspecao::*edit,
                                const std::string& alternativa) {
  const std::string texto = TextoEdit(janela, edit);
  return texto.empty() ? alternativa : texto;
}

std::string EstabelecimentoOrigem(TF_CertificadoInspecao** janela) {
  const std::string origem = Campo(janela, "ESTABELECIMENTO_ORIGEM");
  if (!origem.empty()) return origem;
  return Campo(janela, "MARCA") + " - S.I.F " + Campo(janela, "SIF");
}

// --- the run

void Execucao::Escreve(int linha, int coluna, const std::string& texto, uint16_t flags) const {
  cert::Escreve(Impressora(), linha, D + coluna, texto, flags);
}

void Execucao::EscreveAjustado(int linha, int coluna, const std::string& texto, uint16_t flags) const {
  cert::EscreveAjustado(Impressora(), linha, D + coluna, texto, flags);
}

void ImprimeItem(Execucao& e, const LayoutItem& layout) {
  ImprimeTextosItem(e, layout);
  ConcluiItem(e);
}

void ImprimeTextosItem(const Execucao& e, const LayoutItem& layout) {
  db::TQuery& q = e.Janela().Q_RelatorioFrig;
  e.Escreve(e.L, layout.colunaDescricao, q.FieldByName("DESCRICAO").AsString(), layout.flags);
  e.Escreve(e.L, layout.colunaPeso,
            AlinhaDireita(forms::FormatFloat(layout.mascaraPeso, q.FieldByName("PESO").AsFloat()),
                          layout.larguraPeso),
            layout.flags);
  e.Escreve(e.L, layout.colunaQuantidade,
            AlinhaDireita(forms::FormatFloat(layout.mascaraQuantidade, q.FieldByName("QUANTIDADE").AsFloat()),
                          layout.larguraQuantidade),
            layout.flags);
  e.Escreve(e.L, layout.colunaNatureza, q.FieldByName("NATUREZA_VOLUME").AsString(), layout.flags);
}

void ConcluiItem(Execucao& e) {
  db::TQuery& q = e.Janela().Q_RelatorioFrig;
  e.somaQuantidade += q.FieldByName("QUANTIDADE").AsFloat();
  e.somaPeso += q.FieldByName("PESO").AsFloat();
  e.Janela().Q_RelatorioFrig.Next();
  e.L += 1;
  e.Janela().UltimoConsignatario = e.consignatario;
  e.Janela().UltimoDestino = e.destino;
  e.Janela().SomaQuantidade = e.somaQuantidade;
  e.Janela().SomaPeso = e.somaPeso;
  AtualizaConsignatarioDestino(e.janela);
}

bool QuebraPagina(Execucao& e, int colunaContinua) {
  if (e.L - e.F != e.N) return false;
  SaltaPaginaItens(e, colunaContinua);
  return true;
}

void SaltaPaginaItens(Execucao& e, int colunaContinua) {
  if (e.rodape) e.rodape();
  if (colunaContinua > 0) e.Escreve(e.L, colunaContinua, "CONTINUA...");
  e.L = e.F;
  SaltaPagina(e.Impressora());
  e.somaQuantidade = 0;
  e.somaPeso = 0;
}

std::string TextoObservacao(TF_CertificadoInspecao** janela, const LayoutObservacao& layout) {
  std::string texto = forms::Trim(Composto((*janela)->edObsGeral->text().toStdString())) + " " +
                      forms::Trim((*janela)->Memo1->Text()) + " " + forms::Trim((*janela)->DBMemo1->Text());
  texto = JuntaLinhas(texto);
  if (!forms::Trim(texto).empty()) texto = layout.prefixo + texto;
  return texto;
}

void ImprimeObservacao(Execucao& e, const LayoutObservacao& layout, int colunaContinua) {
  ImprimeFatias(e, TextoObservacao(e.janela, layout), layout, colunaContinua);
}

void ImprimeFatias(Execucao& e, const std::string& textoInteiro, const LayoutObservacao& layout,
                   int colunaContinua) {
  QString texto = QString::fromStdString(textoInteiro);
  while (!texto.isEmpty()) {
    QuebraPagina(e, colunaContinua);
    QString fatia = texto.left(layout.largura);
    if (fatia.size() < layout.largura) fatia += QString(layout.largura - fatia.size(), QChar('*'));
    texto.remove(0, layout.largura);
    e.Escreve(e.L, layout.coluna, fatia.toStdString(), layout.flags);
    e.L += 1;
  }
}

void CompletaComAsteriscos(Execucao& e, int largura, int coluna, uint16_t flags) {
  const std::string estrelas(static_cast<size_t>(largura > 0 ? largura : 0), '*');
  while (e.L - e.F < e.N) {
    e.Escreve(e.L, coluna, estrelas, flags);
    e.L += 1;
  }
}

forms::TDateTime DataEmissao(TF_CertificadoInspecao** janela) {
  const forms::TDateTime data = (*janela)->edit_data_emissao->Date();
  return data > 0 ? data : forms::Date();
}

void ImprimeDataEmissao(const Execucao& e, int linha, int colunaDia, int colunaMes, int colunaAno,
                        const std::string& mascaraAno, uint16_t flags) {
  ImprimeData(e, e.dataEmissao, linha, colunaDia, colunaMes, colunaAno, mascaraAno, flags);
}

void ImprimeData(const Execucao& e, forms::TDateTime data, int linha, int colunaDia, int colunaMes,
                 int colunaAno, const std::string& mascaraAno, uint16_t flags) {
  e.Escreve(linha, colunaDia, forms::FormatDateTime("DD", data), flags);
  e.Escreve(linha, colunaMes, NomeMes(static_cast<uint8_t>(DecodificaDataHora(data).Mes)), flags);
  e.Escreve(linha, colunaAno, forms::FormatDateTime(mascaraAno, data), flags);
}

void ImprimeVias(const Execucao& e, int linha, int coluna, uint16_t flags) {
  const double vias = e.Janela().edVias->Value();
  if (vias > 0) e.Escreve(linha, coluna, forms::FormatFloat("00", vias), flags);
}

void ImprimeHoraLacre(const Execucao& e, int linha, int coluna, uint16_t flags) {
  const forms::TDateTime hora = e.Janela().VizuviDateTimeEdit3->Time();
  if (hora != 0)
    e.Escreve(linha, coluna, forms::FormatDateTime(forms::FormatSettings().LongTimeFormat, hora), flags);
}

}  // namespace cert
