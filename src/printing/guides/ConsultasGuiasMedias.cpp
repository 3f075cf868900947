#include "printing/guides/ConsultasGuiasMedias.h"

// The Pellucar query goes to the server as one line; the Orvelane query line by line.
const char* const kConsultaGuiaPellucar =
    " SELECT TMP.*"
    "        , DECODE(NOTA_INI, NOTA_FIM, TO_CHAR(NOTA_INI), NOTA_INI||' a '||NOTA_FIM) NOTAS"
    "        , DECODE(CONSIGNATARIO_INI, CONSIGNATARIO_FIM, CONSIGNATARIO_INI, 'DIVERSOS') CONSIGNATARIO"
    "        , DECODE(DESTINO_INI, DESTINO_FIM, DESTINO_INI, 'DIVERSOS') DESTINO"
    "        , DECODE(ENDERECO_DESTINO_INI, ENDERECO_DESTINO_FIM, ENDERECO_DESTINO_INI, 'DIVERSOS') "
    "ENDERECO_DESTINO"
    "     FROM ("
    "           SELECT DECODE(C.DESCRICAO,NULL,NVL(PROD.DESCRICAO_CERTIFICADO,PROD.DESCRICAO_FATURAMENTO), "
    "C.DESCRICAO) DESCRICAO"
    "                , PROD.ESPECIE_VOLUME NATUREZA_VOLUME"
    "                , EMPRESA.CIDADE||' - '||EMPRESA.UF PONTO_EMBARQUE"
    "                , EMPRESA.CIDADE"
    "                , EMPRESA.ENDERECO||' '||EMPRESA.NUMERO ENDERECO_ORIGEM"
    "                , EMPRESA.RAZAO_SOCIAL REMETENTE"
    "                , MAX(NVL(NOTA.MARCA, ' ')) MARCA"
    "                , MIN(CLIENTE.RAZAO_SOCIAL) CONSIGNATARIO_INI"
    "                , MAX(CLIENTE.RAZAO_SOCIAL) CONSIGNATARIO_FIM"
    "                , EMPRESA.ESTABELECIMENTO_ORIGEM"
    "                , EMPRESA.RAZAO_SOCIAL EMBARCADOR"
    "                , SUBSTR(VESKA_FRO.DESCRICAO_EQUIPAMENTO(ROMANEIO.CODIGO_VEICULO),1,100)||' PLACA: "
    "'||ROMANEIO.PLACA_VEICULO MEIO_TRANSPORTE"
    "                , ROMANEIO.PLACA_VEICULO"
    "                , MIN(CLIENTE.CIDADE||' - '||CLIENTE.UF) DESTINO_INI"
    "                , MAX(CLIENTE.CIDADE||' - '||CLIENTE.UF) DESTINO_FIM"
    "                , MIN(CLIENTE.ENDERECO||' '||CLIENTE.NUMERO) ENDERECO_DESTINO_INI"
    "                , MAX(CLIENTE.ENDERECO||' '||CLIENTE.NUMERO) ENDERECO_DESTINO_FIM"
    "                , TO_CHAR(ROMANEIO.DATA_SAIDA, 'HH24:MI') HORA_LACRE"
    "                , ROMANEIO.NUMERO_LACRE"
    "                , MIN(MIN(NOTA.NOTA_SAIDA)) OVER() NOTA_INI"
    "                , MAX(MAX(NOTA.NOTA_SAIDA)) OVER() NOTA_FIM"
    "                , DECODE(NVL(C.QUANTIDADE,0), 0, SUM(ITEM.QUANTIDADE), SUM(ITEM.QUANTIDADE) * "
    "NVL(C.QUANTIDADE,0)) QUANTIDADE"
    "                , DECODE(SUM(ITEM.PESO),0,0,DECODE(NVL(C.PERCENTUAL,0),0, SUM(ITEM.PESO), "
    "(SUM(ITEM.PESO) * NVL(C.PERCENTUAL,0))/100)) PESO"
    "                , COUNT(*) OVER() QUANTIDADE_TOTAL"
    "                , SUM(DECODE(SUM(ITEM.PESO),0,0,DECODE(NVL(C.PERCENTUAL,0),0, SUM(ITEM.PESO), "
    "(SUM(ITEM.PESO) * NVL(C.PERCENTUAL,0))/100))) OVER() PESO_TOTAL"
    "                , NOTA.DATA_EMISSAO"
    "                , EMPRESA.SIF"
    "                , PROD.SEQUENCIAL_PRODUTO"
    "                , PED.SEQUENCIAL_PEDIDO"
    "                , PROD.CODIGO_PRODUTO"
    "             FROM VESKA_MAT.NOTA_SAIDA NOTA"
    "                , VESKA_FIN.CLIENTE"
    "                , VESKA_FIS.EMPRESA"
    "                , VESKA_VEN.ROMANEIO"
    "                , VESKA_VEN.ITEM_SAIDA_PRODUTO ITEM"
    "                , VESKA_VEN.PRODUTO PROD"
    "                , VESKA_VEN.PEDIDO PED"
    "                , VESKA_VEN.COMPOSICAO_CERTIFICADO C"
    "            WHERE NOTA.CODIGO_CLIENTE = CLIENTE.CODIGO_CLIENTE"
    "              AND NOTA.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA"
    "              AND NOTA.SEQUENCIAL_ROMANEIO = ROMANEIO.SEQUENCIAL_ROMANEIO"
    "              AND NOTA.SEQUENCIAL_NOTA_SAIDA = ITEM.SEQUENCIAL_NOTA_SAIDA"
    "              AND NOTA.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO"
    "              AND ITEM.SEQUENCIAL_PRODUTO = PROD.SEQUENCIAL_PRODUTO"
    "              AND PED.SEQUENCIAL_ROMANEIO = ROMANEIO.SEQUENCIAL_ROMANEIO"
    "              AND ITEM.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO(+)"
    "              AND PED.SEQUENCIAL_PEDIDO IN (SELECT NUMERO FROM VESKA.CLAUSULA_IN WHERE CHAVE=0)"
    "              AND (NOTA.SITUACAO = 'G' OR NOTA.SITUACAO = 'I')"
    "            GROUP BY PROD.DESCRICAO_CERTIFICADO"
    "                   , PROD.DESCRICAO_FATURAMENTO"
    "                   , PROD.ESPECIE_VOLUME"
    "                   , PROD.SEQUENCIAL_PRODUTO"
    "                   , PROD.CODIGO_PRODUTO"
    "                   , EMPRESA.CIDADE||' - '||EMPRESA.UF"
    "                   , EMPRESA.CIDADE"
    "                   , EMPRESA.ENDERECO||' '||EMPRESA.NUMERO"
    "                   , EMPRESA.RAZAO_SOCIAL"
    "                   , EMPRESA.ESTABELECIMENTO_ORIGEM"
    "                   , EMPRESA.RAZAO_SOCIAL"
    "                   , ROMANEIO.NUMERO_LACRE"
    "                   , ROMANEIO.DATA_SAIDA"
    "                   , ROMANEIO.CODIGO_VEICULO"
    "                   , ROMANEIO.PLACA_VEICULO"
    "                   , NOTA.DATA_EMISSAO"
    "                   , PED.SEQUENCIAL_PEDIDO"
    "                   , EMPRESA.SIF"
    "                   , C.QUANTIDADE"
    "                   , C.PERCENTUAL"
    "                   , C.DESCRICAO"
    "          ) TMP"
    "    ORDER BY CODIGO_PRODUTO ";

namespace {
// Constant lines: the library's load builds nothing for them.
const char* const kLinhasGuiaOrvelane[] = {
    "SELECT TMP.*",
    "     , DECODE(CONSIGNATARIO_INI, CONSIGNATARIO_FIM, CONSIGNATARIO_INI, 'DIVERSOS') CONSIGNATARIO",
    "     , DECODE(DESTINO_INI, DESTINO_FIM, DESTINO_INI, 'DIVERSOS') DESTINO",
    "     , DECODE(ENDERECO_DESTINO_INI, ENDERECO_DESTINO_FIM, ENDERECO_DESTINO_INI, 'DIVERSOS') "
    "ENDERECO_DESTINO",
    "  FROM (",
    "        SELECT",
    "               DECODE(C.DESCRICAO,NULL,NVL(PROD.DESCRICAO_CERTIFICADO,PROD.DESCRICAO_FATURAMENTO), "
    "C.DESCRICAO) DESCRICAO",
    "             , PROD.ESPECIE_VOLUME NATUREZA_VOLUME",
    "             , EMPRESA.CIDADE||' - '||EMPRESA.UF PONTO_EMBARQUE",
    "             , EMPRESA.CIDADE",
    "             , EMPRESA.ENDERECO||' '||EMPRESA.NUMERO ENDERECO_ORIGEM",
    "             , EMPRESA.RAZAO_SOCIAL REMETENTE",
    "             , MAX(NVL(NOTA.MARCA, ' ')) MARCA",
    "             , MIN(CLIENTE.RAZAO_SOCIAL) CONSIGNATARIO_INI",
    "             , MAX(CLIENTE.RAZAO_SOCIAL) CONSIGNATARIO_FIM",
    "             , EMPRESA.ESTABELECIMENTO_ORIGEM",
    "             , EMPRESA.RAZAO_SOCIAL EMBARCADOR",
    "             , SUBSTR(VESKA_FRO.DESCRICAO_EQUIPAMENTO(ROMANEIO.CODIGO_VEICULO),1,100)||' PLACA: "
    "'||ROMANEIO.PLACA_VEICULO MEIO_TRANSPORTE",
    "             , ROMANEIO.PLACA_VEICULO",
    "             , MIN(CLIENTE.CIDADE||' - '||CLIENTE.UF) DESTINO_INI",
    "             , MAX(CLIENTE.CIDADE||' - '||CLIENTE.UF) DESTINO_FIM",
    "             , MIN(CLIENTE.ENDERECO||' '||CLIENTE.NUMERO) ENDERECO_DESTINO_INI",
    "             , MAX(CLIENTE.ENDERECO||' '||CLIENTE.NUMERO) ENDERECO_DESTINO_FIM",
    "             , TO_CHAR(ROMANEIO.DATA_SAIDA, 'HH24:MI') HORA_LACRE",
    "             , ROMANEIO.NUMERO_LACRE",
    "             , NOTA.NOTA_SAIDA NOTAS",
    "             , DECODE(NVL(C.QUANTIDADE,0), 0, SUM(ITEM.QUANTIDADE), SUM(ITEM.QUANTIDADE) * "
    "NVL(C.QUANTIDADE,0)) QUANTIDADE",
    "             , DECODE(SUM(ITEM.PESO),0,0,DECODE(NVL(C.PERCENTUAL,0),0, SUM(ITEM.PESO), (SUM(ITEM.PESO) "
    "* NVL(C.PERCENTUAL,0))/100)) PESO",
    "             , COUNT(*) OVER() QUANTIDADE_TOTAL",
    "             , SUM(DECODE(SUM(ITEM.PESO),0,0,DECODE(NVL(C.PERCENTUAL,0),0, SUM(ITEM.PESO), "
    "(SUM(ITEM.PESO) * NVL(C.PERCENTUAL,0))/100))) OVER() PESO_TOTAL",
    "             , NOTA.DATA_EMISSAO",
    "             , PROD.SIF",
    "             , PROD.CODIGO_PRODUTO",
    "             , PED.SEQUENCIAL_PEDIDO",
    "          FROM VESKA_MAT.NOTA_SAIDA NOTA",
    "             , VESKA_FIN.CLIENTE",
    "             , VESKA_FIS.EMPRESA",
    "             , VESKA_VEN.ROMANEIO",
    "             , VESKA_VEN.ITEM_SAIDA_PRODUTO ITEM",
    "             , VESKA_VEN.PRODUTO PROD",
    "             , VESKA_VEN.PEDIDO PED",
    "             , VESKA_VEN.COMPOSICAO_CERTIFICADO C",
    "         WHERE NOTA.CODIGO_CLIENTE = CLIENTE.CODIGO_CLIENTE",
    "           AND NOTA.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA",
    "           AND NOTA.SEQUENCIAL_ROMANEIO = ROMANEIO.SEQUENCIAL_ROMANEIO",
    "           AND NOTA.SEQUENCIAL_NOTA_SAIDA = ITEM.SEQUENCIAL_NOTA_SAIDA",
    "           AND NOTA.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO",
    "           AND ITEM.SEQUENCIAL_PRODUTO = PROD.SEQUENCIAL_PRODUTO",
    "           AND PED.SEQUENCIAL_ROMANEIO = ROMANEIO.SEQUENCIAL_ROMANEIO",
    "           AND ITEM.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO(+)",
    "           AND PED.SEQUENCIAL_PEDIDO IN (SELECT NUMERO FROM VESKA.CLAUSULA_IN WHERE CHAVE=0)",
    "           AND (NOTA.SITUACAO = 'G' OR NOTA.SITUACAO = 'I')",
    "         GROUP BY PROD.DESCRICAO_CERTIFICADO",
    "                , PROD.DESCRICAO_FATURAMENTO",
    "                , PROD.ESPECIE_VOLUME",
    "                , PROD.CODIGO_PRODUTO",
    "                , EMPRESA.CIDADE||' - '||EMPRESA.UF",
    "                , EMPRESA.CIDADE",
    "                , EMPRESA.ENDERECO||' '||EMPRESA.NUMERO",
    "                , EMPRESA.RAZAO_SOCIAL",
    "                , EMPRESA.ESTABELECIMENTO_ORIGEM",
    "                , EMPRESA.RAZAO_SOCIAL",
    "                , ROMANEIO.NUMERO_LACRE",
    "                , ROMANEIO.DATA_SAIDA",
    "                , ROMANEIO.CODIGO_VEICULO",
    "                , ROMANEIO.PLACA_VEICULO",
    "                , NOTA.DATA_EMISSAO",
    "                , NOTA.NOTA_SAIDA",
    "                , PED.SEQUENCIAL_PEDIDO",
    "                , PROD.SIF",
    "                , C.QUANTIDADE",
    "                , C.PERCENTUAL",
    "                , C.DESCRICAO",
    "       ) TMP",
    " ORDER BY NOTAS, CODIGO_PRODUTO",
};
}  // namespace

const std::span<const char* const> kConsultaGuiaOrvelane(kLinhasGuiaOrvelane);
