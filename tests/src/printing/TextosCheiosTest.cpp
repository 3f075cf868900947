// Every certificate and guide through its printing entry point with every text at its column's
// full length (names, towns, brands and descriptions as long as the ERP's columns hold, SIF
// 999999), on the job the host gives its form, under each invoicing method, each pair of the
// company's print switches, with and without the transfer split and with edible and inedible
// products: no column of a page holds a character of two texts, every product description is the
// product's first words ending one blank before the next text, and the lines where the forms give
// a text less room than it takes (the SIF lists, the description before the weight, Kelvora's two
// seal times) as written from the layouts.
#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiasMediasFixture.h"
#include "GuideForms.h"
#include "JanelaAvulsa.h"
#include "forms/Dialogs.h"
#include "host/Library.h"
#include "printing/common/Composicao.h"

namespace {

// The longest texts of the ERP's columns.
const std::string kRazao =
    "FRIGORIFICO VALE DO TARUMA INDUSTRIA E COMERCIO DE CARNES BOVINAS E SUINAS DO CENTRO OESTE DO BRASIL";
const std::string kFantasia = "VALE DO TARUMA ALIMENTOS CARNES NOBRES DO CERRADO MATOGROSSO";
const std::string kCidade = "SAO JOSE DOS QUATRO MARCOS DO RIO CLARO DO NORTE MATO GROSSO";
const std::string kOrigem = "UNIDADE FRIGORIFICA DE ABATE E DESOSSA DO VALE DO RIO TARUMA";
const std::string kEndereco =
    "RODOVIA ESTADUAL MT-140 KM 12 SAIDA PARA O DISTRITO INDUSTRIAL DO VALE DO TARUMA LOTE 14 QUADRA 7 BL";
const std::string kRazao2 =
    "FRIGORIFICO ARAGUAIA INDUSTRIA E COMERCIO DE CARNES BOVINAS E DERIVADOS DO VALE DO RIO DAS GARCAS SA";
const std::string kFantasia2 = "ARAGUAIA CARNES FRIGORIFICO DO VALE DO RIO DAS GARCAS E XAVA";
const std::string kCidade2 = "BARRA DO GARCAS E PONTAL DO ARAGUAIA NA REGIAO DO RIO MORTES";
const std::string kCliente =
    "DISTRIBUIDORA DE CARNES SERRA AZUL COMERCIO ATACADISTA DE ALIMENTOS RESFRIADOS E CONGELADOS LTDA EPP";
const std::string kCidadeCliente = "SANTA RITA DO ARAGUAIA DAS ALTAS SERRAS DO SUDOESTE DE GOIAS";
const std::string kEnderecoCliente =
    "AVENIDA ANHANGUERA ESQUINA COM A RUA DOS BANDEIRANTES SETOR CENTRAL CENTRO EMPRESARIAL BLOCO B SL 10";
const std::string kProduto =
    "CARNE BOVINA DESOSSADA CONGELADA - PICANHA PECA INTEIRA CX 20KG 12 UN EMBALADA A VACUO SOB INSPECAO "
    "FEDERAL LOTE 1234567";
const std::string kVolume = "CAIXAS PAPELAO ONDULADO DUPLAS";
const std::string kPlaca = "QAB-1234 / QAC-5678X";
const std::string kMeio = "RODOVIARIO FRIGORIFICO FECHADO";
const std::string kLacre = "7788990 7788991 7788992 778899";
const std::string kMarca = "VALE DO TARUMA CARNES NOBRES DO CERRADO SELECAO ESPECIAL MTG";
const std::string kVeiculo =
    "CAMINHAO BAU FRIGORIFICO TRUCADO 6X2 COM UNIDADE DE REFRIGERACAO AO DIESEL E SEMIRREBOQUE DE 3 EIXOS";
// The transfer split's edits.
const std::string kOrigemTransferencia = "UNIDADE DE ORIGEM DA TRANSFERENCIA FRIGORIFICO RIO CLARO III";
const std::string kEmbarcadorTransferencia =
    "EMBARCADOR DA TRANSFERENCIA TRANSPORTES FRIGORIFICOS DO PLANALTO CENTRAL E LOGISTICA INTEGRADA LTDA.";
const std::string kRemetenteTransferencia =
    "REMETENTE DA TRANSFERENCIA FRIGORIFICO VALE DO TARUMA FILIAL RIO CLARO DO NORTE MATO GROSSO LTDA EPP";

// A text's printed columns: from its first to its last character that is not a blank.
struct Extensao {
  int inicio = 0, fim = -1;
  bool Vazia() const { return fim < inicio; }
};
Extensao ExtensaoDe(const mp::TextItem& t) {
  const std::u32string u = mp::PrintableText(t.text);
  Extensao e;
  for (int i = 0; i < static_cast<int>(u.size()); ++i)
    if (u[i] != U' ') {
      if (e.Vazia()) e.inicio = t.column + i;
      e.fim = t.column + i;
    }
  return e;
}
std::string Aparado(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The rule every page keeps: no column of a line holds a character of two texts (a description
// that runs into the weight prints "... 12451,250"). A description item is the product's first
// words, the longest that end one blank before the next text of its line.
void ConfereRegras(const mp::TRDprint& job, const std::string& nome, size_t fatia) {
  for (const mp::Page& p : job.Pages()) {
    const std::vector<mp::TextItem>& itens = p.items;
    for (size_t i = 0; i < itens.size(); ++i) {
      const Extensao a = ExtensaoDe(itens[i]);
      if (a.Vazia()) continue;
      int proxima = -1;  // the column of the next text of the line that prints a character
      for (size_t k = 0; k < itens.size(); ++k) {
        if (k == i || itens[k].line != itens[i].line) continue;
        const Extensao b = ExtensaoDe(itens[k]);
        if (b.Vazia()) continue;
        if (k > i && a.inicio <= b.fim && b.inicio <= a.fim)
          ADD_FAILURE() << nome << " " << job.Name() << " page " << p.number << " line " << itens[i].line
                        << ": \"" << itens[i].text << "\" at " << itens[i].column << " and \""
                        << itens[k].text << "\" at " << itens[k].column << " share a column";
        if (itens[k].column > itens[i].column && (proxima < 0 || itens[k].column < proxima))
          proxima = itens[k].column;
      }
      const std::string texto = Aparado(itens[i].text);
      if (texto.rfind("CARNE BOVINA", 0) != 0) continue;
      if (fatia > 0) {
        EXPECT_EQ(texto, Aparado(kProduto.substr(0, fatia))) << nome << " page " << p.number;
        continue;
      }
      const bool palavras = kProduto.compare(0, texto.size(), texto) == 0 &&
                            (texto.size() == kProduto.size() || kProduto[texto.size()] == ' ');
      EXPECT_TRUE(palavras) << nome << " page " << p.number << " line " << itens[i].line << ": \"" << texto
                            << "\" is not the product's first words";
      if (!palavras || proxima < 0 || texto.size() == kProduto.size()) continue;
      // The next word (a lone "-" goes with the word after it) would not have fitted.
      size_t seguinte = kProduto.find(' ', texto.size() + 1);
      if (kProduto.compare(texto.size(), 2, " -") == 0) seguinte = kProduto.find(' ', texto.size() + 3);
      if (seguinte == std::string::npos) seguinte = kProduto.size();
      const int inicio = itens[i].column + static_cast<int>(itens[i].text.find_first_not_of(' '));
      EXPECT_LE(inicio + static_cast<int>(texto.size()), proxima - 1)
          << nome << " page " << p.number << " line " << itens[i].line << ": \"" << texto
          << "\" leaves no blank before column " << proxima;
      EXPECT_GE(inicio + static_cast<int>(seguinte), proxima)
          << nome << " page " << p.number << " line " << itens[i].line << ": \"" << texto
          << "\" stops short of the room it has before column " << proxima;
    }
  }
}

// The texts of one line of a page, by column: column and text as placed.
using Linha = std::vector<std::pair<int, std::string>>;
Linha LinhaDe(const mp::TRDprint& job, int pagina, int linha) {
  Linha r;
  for (const mp::Page& p : job.Pages())
    if (p.number == pagina)
      for (const mp::TextItem& t : p.items)
        if (t.line == linha) r.emplace_back(t.column, t.text);
  std::sort(r.begin(), r.end());
  return r;
}

// The window, its shipment and plants filled to the columns' limits.
class TextosCheios : public ::testing::Test, public certtest::GuiasMedias {
 protected:
  TextosCheios() {
    Sql("INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_DADOS_CERTIFICADO, SOMA_FRETE_NOTA) "
        "VALUES (1, 0, 0)");
    // Two orders: one of the plant of the form (its rows come first), one of the second plant (a
    // second SIF).
    Pedido(500, 1, 1001, true, kEnderecoCliente + " " + kEndereco);
    for (int i = 0; i < 24; ++i) Item(500, 1 + i, 99999.999 - i, 9999 - i, "999999");
    Pedido(600, 2, 1001, true, "");
    Item(600, 1, 99999.999, 9999, "999998");
    Completa();
    Sql("UPDATE VESKA_FIS.EMPRESA SET RAZAO_SOCIAL = :r, NOME_FANTASIA = :f, CIDADE = :c, SIF = 999999, "
        "ESTABELECIMENTO_ORIGEM = :o, ENDERECO = :e, NUMERO = 'KM 12 S/N1' WHERE CODIGO_EMPRESA = 1",
        {{"r", kRazao}, {"f", kFantasia}, {"c", kCidade}, {"o", kOrigem}, {"e", kEndereco}});
    Sql("UPDATE VESKA_FIS.EMPRESA SET RAZAO_SOCIAL = :r, NOME_FANTASIA = :f, CIDADE = :c, SIF = 999998 "
        "WHERE CODIGO_EMPRESA = 2",
        {{"r", kRazao2}, {"f", kFantasia2}, {"c", kCidade2}});
    Sql("UPDATE VESKA_VEN.ENTIDADE SET RAZAO_SOCIAL = :r, CIDADE = :c",
        {{"r", kCliente}, {"c", kCidadeCliente}});
    Sql("UPDATE VESKA_FIN.CLIENTE SET RAZAO_SOCIAL = :r, CIDADE = :c, ENDERECO = :e, NUMERO = 'SALA 1001B'",
        {{"r", kCliente}, {"c", kCidadeCliente}, {"e", kEnderecoCliente}});
    Sql("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO = :d, DESCRICAO_CERTIFICADO = :d, "
        "DESCRICAO_FATURAMENTO = :d, NATUREZA_VOLUME = :v, ESPECIE_VOLUME = :v, SIF = '999999'",
        {{"d", kProduto}, {"v", kVolume}});
    Sql("UPDATE VESKA_VEN.ROMANEIO SET PLACA_VEICULO = :p, MEIO_TRANSPORTE = :m, NUMERO_LACRE = :l, "
        "HORA_LACRE = '23:59:59'",
        {{"p", kPlaca}, {"m", kMeio}, {"l", kLacre}});
    Sql("UPDATE VESKA_MAT.NOTA_SAIDA SET MARCA = :m, NUMERO_NOTA = 9999999999 - SEQUENCIAL_PEDIDO, "
        "NOTA_SAIDA = '12345678901234567890'",
        {{"m", kMarca}});
    Sql("UPDATE VESKA_FRO.EQUIPAMENTO SET DESCRICAO = :d", {{"d", kVeiculo}});
    Sql("UPDATE VESKA_VEN.ITEM_PEDIDO SET DATA_PRODUCAO = TO_DATE('31/12/2024', 'DD/MM/YYYY'), "
        "DATA_VALIDADE = TO_DATE('31/12/2025', 'DD/MM/YYYY')");
    // The SIF list in the plants' order.
    janela->Q_SIF.SQL.Add(" ORDER BY E.SIF");
    janela->RDprint1.OnError = [this](mp::TRDprint& j, const std::string& m) {
      erros.push_back(j.Name() + ": " + m);
    };
    janela->RDprint2.OnError = janela->RDprint1.OnError;
  }

  struct Configuracao {
    const char* metodo;
    int imprimeDados, somaFrete;
    bool transferencia;
    int comestivel;
  };
  static std::string Nome(const std::string& entrada, const Configuracao& c) {
    return entrada + " " + c.metodo + " IMPRIME_DADOS_CERTIFICADO " + std::to_string(c.imprimeDados) +
           " SOMA_FRETE_NOTA " + std::to_string(c.somaFrete) + (c.transferencia ? " transfer" : "") +
           (c.comestivel ? "" : " inedible");
  }

  // The host's part and the call of the entry point.
  void Imprime(const std::string& entrada, const Configuracao& c, int modeloAlternativo = 0) {
    Sql("UPDATE VESKA.CONFIG_VESKA SET CALCULO_FATURAMENTO = :m", {{"m", std::string(c.metodo)}});
    Sql("UPDATE VESKA_VEN.PARAMETROS SET IMPRIME_DADOS_CERTIFICADO = :i, SOMA_FRETE_NOTA = :s",
        {{"i", c.imprimeDados}, {"s", c.somaFrete}});
    Sql("UPDATE VESKA_VEN.PRODUTO SET COMESTIVEL = :k", {{"k", c.comestivel}});
    Seleciona({500, 600});
    janela->DBGrid2->ClearSelectedRows();
    db::TQuery& p = janela->Q_Pedidos;
    for (p.First(); !p.Eof(); p.Next()) janela->DBGrid2->SetRowSelected(p.GetBookmark(), true);
    p.First();
    for (db::TQuery* q : {&janela->Q_Empresa, &janela->Q_Verifica_Imprime_Dados}) {
      q->Close();
      q->ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
      q->Open();
    }
    janela->Q_SIF.Close();
    janela->Q_SIF.Open();
    janela->ModeloAlternativo = modeloAlternativo;
    janela->VizuviRadioGroup1->SetItemIndex(0);
    janela->CheckBox1->setChecked(true);
    janela->CheckBox2->setChecked(c.transferencia);
    janela->edVias->setText("99");
    janela->VizuviDateTimeEdit3->SetTime(horaLacre);
    janela->edSerie->setText("U7");
    janela->edGrau1->setText("-18");
    janela->edGrau2->setText("-12");
    janela->edit_notas->setText("9999999499, 9999999599");
    janela->edit_consignatario->setText(QString::fromStdString(kCliente));
    janela->edit_destino->setText(QString::fromStdString(kCidadeCliente + " - GO"));
    janela->edit_remetente->setText(QString::fromStdString(kRazao));
    janela->edit_embarcador->setText(QString::fromStdString(kRazao2));
    janela->EdtSIF->setText("999999");
    janela->edtPontoEmbarque->setText(QString::fromStdString(kCidade));
    janela->edtMarca->setText(QString::fromStdString(kMarca));
    janela->edtEstabelecimentoOrigem->setText(QString::fromStdString(kOrigemTransferencia));
    janela->edtRemetente->setText(QString::fromStdString(kRemetenteTransferencia));
    janela->edtEmbarcador->setText(QString::fromStdString(kEmbarcadorTransferencia));
    janela->edObsGeral->setText(QString::fromStdString(kEnderecoCliente));
    janela->Memo1->setPlainText(QString::fromStdString(kEndereco + "\n" + kEnderecoCliente));
    host::ApplyGuideForm(*janela, entrada);
    janela->RDprint1.Open();
    janela->RDprint2.Open();
    erros.clear();
    const kb::PrintingEntryPoint* e = kb::FindPrintingEntryPoint(entrada);
    ASSERT_NE(e, nullptr) << entrada;
    TF_CertificadoInspecao* variavel = janela.get();
    e->call(&variavel);
  }

  forms::TDateTime horaLacre = forms::EncodeTime(23, 59, 0, 0);  // the seal time typed
  std::vector<std::string> erros;
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// Every entry point of the certificate window under every configuration: the rule on each page,
// and no position the form's job refuses.
TEST_F(TextosCheios, NoTextOverAnother) {
  // Each method with each pair of the company's switches, with and without the transfer split;
  // inedible products (the other form of the routines that have one) once a method.
  std::vector<Configuracao> configuracoes;
  for (const char* metodo : {"METODO_A", "METODO_C"}) {
    for (int imprimeDados = 0; imprimeDados <= 1; ++imprimeDados)
      for (int somaFrete = 0; somaFrete <= 1; ++somaFrete)
        for (bool transferencia : {false, true})
          configuracoes.push_back({metodo, imprimeDados, somaFrete, transferencia, 1});
    configuracoes.push_back({metodo, 1, 0, true, 0});
  }
  for (const kb::PrintingEntryPoint& e : kb::PrintingEntryPoints()) {
    if (std::string(e.windowClass) != "TF_CertificadoInspecao") continue;
    for (int modelo : {0, 1}) {
      if (modelo == 1 && std::string(e.routine) != "ImprimeGuiaTransitoZorlinde" &&
          std::string(e.routine) != "ImprimeGuiaTransitoUlmaritaAlimentos")
        continue;
      for (const Configuracao& c : configuracoes) {
        const std::string nome = Nome(e.name, c) + (modelo ? " alternative model" : "");
        SCOPED_TRACE(nome);
        Imprime(e.name, c, modelo);
        if (HasFatalFailure()) return;
        ASSERT_FALSE(janela->RDprint1.Pages().front().items.empty() &&
                     janela->RDprint2.Pages().front().items.empty())
            << "nothing printed";
        // Brascoli's row takes the description's first 50 characters.
        const size_t fatia = std::string(e.routine) == "ImprimeCertificadoSanitarioBrascoli" ? 50 : 0;
        ConfereRegras(janela->RDprint1, nome, fatia);
        ConfereRegras(janela->RDprint2, nome, fatia);
        EXPECT_TRUE(erros.empty()) << ::testing::PrintToString(erros);
      }
    }
  }
}

// The SIF line of the four forms that print the list after a text, under each method, with and
// without the transfer split: the text shortened by words (its SIF kept whole) so that every
// number stands whole one blank before the next text; numbers 6 digits wide 7 columns apart.
// Written from the layouts at D = 0, with the fixture's 60-character brand "VALE DO TARUMA ..."
// (its origin reads brand + " - S.I.F 999999") and the transfer's origin of 60 characters.
TEST_F(TextosCheios, SifListAfterTheTextItFollows) {
  const std::string origem = "VALE DO TARUMA ALIMENTOS - S.I.F 999999";
  const std::string transferencia = "UNIDADE DE ORIGEM DA TRANSFERENCIA";
  const struct Caso {
    const char* entrada;
    Configuracao configuracao;
    int linha;
    Linha esperada;
  } casos[] = {
      // The Sildoran guide with its own footer: origin at 39, list at 52 (",") or heading 45 and
      // list 50 (" "), shipper at 97.
      {"ex_ImpressaoGuiaTransitoSildoran",
       {"METODO_A", 0, 0, false, 1},
       26,
       {{39, origem}, {78, ",999998"}, {85, ",999999"}, {97, kRazao}}},
      {"ex_ImpressaoGuiaTransitoSildoran",
       {"METODO_A", 0, 0, true, 1},
       26,
       {{39, transferencia}, {73, ",999998"}, {80, ",999999"}, {97, kEmbarcadorTransferencia}}},
      {"ex_ImpressaoGuiaTransitoSildoran",
       {"METODO_C", 0, 0, false, 1},
       26,
       {{45, "S.I.F."}, {50, " 999998"}, {57, " 999999"}, {97, kRazao}}},
      {"ex_ImpressaoGuiaTransitoSildoran",
       {"METODO_C", 0, 0, true, 1},
       26,
       {{39, transferencia},
        {74, "S.I.F."},
        {80, " 999998"},
        {87, " 999999"},
        {97, kEmbarcadorTransferencia}}},
      // The Henwarro guide with its own footer: line 28, heading 52 and list 58 under METODO_C.
      {"ex_impressao_guia_transito_henwarro",
       {"METODO_A", 0, 0, false, 1},
       28,
       {{39, origem}, {78, ",999998"}, {85, ",999999"}, {97, kRazao}}},
      {"ex_impressao_guia_transito_henwarro",
       {"METODO_C", 0, 1, false, 1},
       28,
       {{52, "S.I.F."}, {58, " 999998"}, {65, " 999999"}, {97, kRazao}}},
      {"ex_impressao_guia_transito_henwarro",
       {"METODO_C", 1, 1, true, 1},
       28,
       {{39, transferencia},
        {74, "S.I.F."},
        {80, " 999998"},
        {87, " 999999"},
        {97, kEmbarcadorTransferencia}}},
      // SildoranNuvessa: origin at 22, list at 47 or heading 28 and list 33, its shipper (the
      // edit) at 84.
      {"ex_impressao_guia_transito_sildoran_nuvessa",
       {"METODO_A", 1, 0, false, 1},
       28,
       {{22, "VALE DO TARUMA ALIMENTOS CARNES - S.I.F 999999"},
        {68, ",999998"},
        {75, ",999999"},
        {84, kRazao2}}},
      {"ex_impressao_guia_transito_sildoran_nuvessa",
       {"METODO_A", 0, 0, true, 1},
       28,
       {{22, "UNIDADE DE ORIGEM DA TRANSFERENCIA FRIGORIFICO"},
        {68, ",999998"},
        {75, ",999999"},
        {84, kEmbarcadorTransferencia}}},
      {"ex_impressao_guia_transito_sildoran_nuvessa",
       {"METODO_C", 0, 0, false, 1},
       28,
       {{28, "S.I.F."}, {33, " 999998"}, {40, " 999999"}, {84, kRazao2}}},
      {"ex_impressao_guia_transito_sildoran_nuvessa",
       {"METODO_C", 0, 0, true, 1},
       28,
       {{22, transferencia},
        {57, "S.I.F."},
        {63, " 999998"},
        {70, " 999999"},
        {84, kEmbarcadorTransferencia}}},
      // The Henwarro certificate: under another method line 28, with IMPRIME_DADOS_CERTIFICADO 1
      // "S.I.F. " + SIF at 47 and the company at 103, the list at 52; under METODO_C line 27, the
      // origin at 36, heading 52, list 58, shipper at 93.
      {"ex_impressao_certificado_sanitario_henwarro",
       {"METODO_A", 1, 0, false, 1},
       28,
       {{47, "S.I.F. 999999"}, {60, " 999998"}, {67, " 999999"}, {103, kRazao}}},
      {"ex_impressao_certificado_sanitario_henwarro",
       {"METODO_A", 0, 0, false, 1},
       28,
       {{52, " 999998"}, {59, " 999999"}}},
      {"ex_impressao_certificado_sanitario_henwarro",
       {"METODO_C", 1, 0, false, 1},
       27,
       {{52, "S.I.F."}, {58, " 999998"}, {65, " 999999"}, {93, kRazao}}},
      {"ex_impressao_certificado_sanitario_henwarro",
       {"METODO_C", 0, 0, true, 1},
       27,
       {{36, transferencia},
        {71, "S.I.F."},
        {77, " 999998"},
        {84, " 999999"},
        {93, kEmbarcadorTransferencia}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(Nome(c.entrada, c.configuracao));
    Imprime(c.entrada, c.configuracao);
    if (HasFatalFailure()) return;
    EXPECT_EQ(LinhaDe(janela->RDprint1, 1, c.linha), c.esperada) << janela->RDprint1.DumpItems();
  }
}

// The description of the first row before the weight of 451,250 kg, on three forms: the words
// that end one blank before the weight's column (",0.000" right-aligned in 15).
TEST_F(TextosCheios, DescriptionEndsBeforeTheWeight) {
  Sql("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO = :d, DESCRICAO_CERTIFICADO = :d, DESCRICAO_FATURAMENTO = :d",
      {{"d", std::string("CARNE BOVINA DESOSSADA CONGELADA - PICANHA PECA INTEIRA CX 20KG 12 UN")}});
  Sql("UPDATE VESKA_VEN.ITEM_PEDIDO SET PESO = 451.25");
  const std::string peso = "        451,250";
  const struct Caso {
    const char* entrada;
    int job, linha;
    Linha esperada;  // the description and the weight
  } casos[] = {
      // Description at 10, weight at 68: 57 columns.
      {"ex_ImpressaoGuiaTransitoSildoran",
       1,
       11,
       {{10, "CARNE BOVINA DESOSSADA CONGELADA - PICANHA PECA INTEIRA"}, {68, peso}}},
      // At 6 and 70: 63 columns, "20KG" whole.
      {"ex_impressao_guia_transito_tessaron",
       2,
       15,
       {{6, "CARNE BOVINA DESOSSADA CONGELADA - PICANHA PECA INTEIRA CX 20KG"}, {70, peso}}},
      // At 9 and 76: 66 columns.
      {"ex_impressao_guia_transito_pellucarnorte",
       2,
       11,
       {{9, "CARNE BOVINA DESOSSADA CONGELADA - PICANHA PECA INTEIRA CX 20KG 12"}, {76, peso}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    Imprime(c.entrada, {"METODO_C", 0, 0, false, 1});
    if (HasFatalFailure()) return;
    const mp::TRDprint& job = c.job == 1 ? janela->RDprint1 : janela->RDprint2;
    Linha linha = LinhaDe(job, 1, c.linha);
    linha.erase(std::remove_if(linha.begin(), linha.end(),
                               [&](const auto& t) {
                                 return t.first != c.esperada[0].first && t.first != c.esperada[1].first;
                               }),
                linha.end());
    EXPECT_EQ(linha, c.esperada) << job.DumpItems();
  }
}

// Kelvora's guide footer puts the shipment's HORA_LACRE and the seal time typed in the window at
// one place (line 33, column 49): the typed time stands alone, HORA_LACRE when none is typed.
TEST_F(TextosCheios, KelvoraSealTimeStandsAlone) {
  const struct {
    forms::TDateTime hora;
    const char* esperado;
  } casos[] = {{forms::EncodeTime(23, 59, 0, 0), "23:59:00"}, {0, "23:59:59"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    horaLacre = c.hora;
    Imprime("ex_impressao_guia_transito_kelvora", {"METODO_C", 0, 0, false, 1});
    if (HasFatalFailure()) return;
    Linha linha = LinhaDe(janela->RDprint1, 1, 33);
    linha.erase(std::remove_if(linha.begin(), linha.end(), [](const auto& t) { return t.first != 49; }),
                linha.end());
    EXPECT_EQ(linha, (Linha{{49, c.esperado}})) << janela->RDprint1.DumpItems();
  }
}

// The stand-alone certificate and guide through their entry points: items of 120-character
// products, every edit as long as the ERP column it stands for, the company's town at full length.
TEST(TextosCheiosAvulsos, NoTextOverAnother) {
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
  QTemporaryDir pasta;
  erp::TestDatabase erp;
  kb::LibraryLoad(pasta.path().toStdString());
  kb::DBSync(&erp.Session());
  forms::SetClock([] { return forms::EncodeDate(2024, 12, 31) + forms::EncodeTime(9, 0, 0, 0); });
  erp->Execute(
      "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF, SIF) VALUES (1, :r, :c, "
      "'MT', "
      "999999)",
      {{"r", kRazao}, {"c", kCidade}});
  for (int i = 1; i <= 20; ++i) {
    erp->Execute(
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (:p, :p, :d)",
        {{"p", i}, {"d", kProduto}});
    erp->Execute(
        "INSERT INTO VESKA_VEN.TEMP_CERTIFICADO_AVULSA (SEQUENCIAL_ITEM, SEQUENCIAL_PRODUTO, PESO, VOLUME, "
        "NATUREZA) VALUES (:i, :i, :w, :v, :n)",
        {{"i", i}, {"w", 999999999999.999 - i}, {"v", 999999999999.0 - i}, {"n", kVolume}});
  }
  for (const char* entrada :
       {"ex_impressao_certificado_sanitario_avulso_orvelane", "ex_impressao_guia_transito_avulso_orvelane"}) {
    SCOPED_TRACE(entrada);
    auto janela = std::make_unique<TF_CertificadoInspecaoAvulsa>();
    janela->SetDatabaseName("Data_Base");
    certtest::DigitaAvulsa(
        *janela, {kMarca, kCliente, kMeio, kCidadeCliente + " - GO", "23:59:59", kLacre, "99", "9999999999",
                  "U7", "-18", "GRAUS CELSIUS", kCidade + " - MT", kRazao, kOrigem, kRazao2});
    janela->Memo1->setPlainText(QString::fromStdString(kEndereco + "\n" + kEnderecoCliente));
    std::vector<std::string> erros;
    janela->RDprint1.OnError = [&](mp::TRDprint&, const std::string& m) { erros.push_back(m); };
    certtest::PreparaAvulsa(*janela);
    TF_CertificadoInspecaoAvulsa* variavel = janela.get();
    kb::FindPrintingEntryPoint(entrada)->call(&variavel);
    ASSERT_GT(janela->RDprint1.Pages().size(), 1u);
    ConfereRegras(janela->RDprint1, entrada, 0);
    EXPECT_TRUE(erros.empty()) << ::testing::PrintToString(erros);
  }
  kb::LibraryExit();
  forms::SetClock(nullptr);
}

// The words a text keeps in a box narrower than itself.
TEST(CortaTexto, KeepsWholeWordsAndNumbers) {
  const struct {
    const char* texto;
    int largura;
    const char* esperado;
  } casos[] = {
      {"CARNE BOVINA", 12, "CARNE BOVINA"},            // it fits
      {"CARNE BOVINA   ", 12, "CARNE BOVINA   "},      // blanks after it take no room
      {"CARNE BOVINA DESOSSADA", 15, "CARNE BOVINA"},  // cut at the last word that ends in the box
      {"CARNE BOVINA DESOSSADA", 13, "CARNE BOVINA"},  // the blank after a word is not kept
      {"PICANHA - CX 20KG", 10, "PICANHA"},            // no separator left hanging
      {"PICANHA, CX 20KG", 8, "PICANHA"},
      {"CX 20KG 12", 6, "CX"},  // a number is never printed in part
      {"1234567890", 6, ""},
      {"QAB-1234", 5, ""},
      {"FRIGORIFICO", 5, "FRIGO"},  // one word of letters only: its first letters
      {"VALE DO TARUMA - S.I.F 999999", 24,
       "VALE DO - S.I.F 999999"},  // the SIF kept, the words before it cut
      {"VALE DO TARUMA / S.I.F 2817", 19, "VALE / S.I.F 2817"},
      {"S.I.F.: 2817 ESTABELECIMENTO", 14, "S.I.F.: 2817"},
      {"ARAGUAIA S.I.F. 4410", 12, "S.I.F. 4410"},  // only the SIF fits
      {"ARAGUAIA - S.I.F 4410", 12, "S.I.F 4410"},  // without its separator
      {"ARAGUAIA S.I.F. 4410", 17, "S.I.F. 4410"},
      {"VALE - S.I.F 999999", 5, "VALE"},  // not even the SIF: the words before it
      {"CARNE", 0, ""},
      {"CARNE", -3, ""},
      {"AÇOUGUE SÃO JOÃO", 14, "AÇOUGUE SÃO"},  // characters, not bytes
  };
  for (const auto& c : casos)
    EXPECT_EQ(cert::CortaTexto(c.texto, c.largura), c.esperado) << c.texto << " in " << c.largura;
}

}  // namespace
