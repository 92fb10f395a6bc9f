// The collection shelf's search: the index the export wrote (search-index.js calls
// diskmagSearchData) loaded into lunr, a query split into words as the export split the texts,
// every word required, and each hit shown with its issue, its page and the lines the words stand
// on. A query in the address (index.html?q=WORDS) is searched at once.
"use strict";

const lunr = require("lunr");

let documents = [], index = null;

window.diskmagSearchData = (data) => {
  documents = data.documents;
  index = lunr.Index.load(data.index);
};

// Runs of letters and digits, lower-cased: the words of the export's index.
function searchWords(text) {
  return text.toLowerCase().match(/[0-9a-z\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u024f]+/g) || [];
}

function search(text) {
  const words = searchWords(text);
  if (!index || words.length === 0) return [];
  return index.query((query) => {
    for (const word of words)
      query.term(word, { usePipeline: false, presence: lunr.Query.presence.REQUIRED });
  });
}

// The lines of a hit's text the query's words stand on, in order.
function hitLines(hit) {
  const lines = new Set();
  for (const fields of Object.values(hit.matchData.metadata)) {
    for (const line of (fields.text && fields.text.line) || []) lines.add(line);
  }
  return [...lines].sort((a, b) => a - b);
}

function show(text) {
  const list = document.getElementById("search-results");
  const summary = document.getElementById("search-summary");
  list.replaceChildren();
  const hits = search(text);
  summary.textContent = searchWords(text).length === 0 ? "" :
    hits.length === 0 ? "Nichts gefunden." : `${hits.length} Treffer`;
  for (const hit of hits.slice(0, 100)) {
    const [href, issue, title] = documents[Number(hit.ref)];
    const item = document.createElement("li");
    const link = document.createElement("a");
    const words = searchWords(text);
    link.href = `${href}#:~:text=${encodeURIComponent(words[0])}`;
    link.textContent = title || "(ohne Titel)";
    item.append(link, ` — ${issue}`);
    const lines = hitLines(hit);
    if (lines.length > 0) item.append(` · Zeile ${lines.join(", ")}`);
    list.append(item);
  }
}

document.addEventListener("DOMContentLoaded", () => {
  const form = document.getElementById("search");
  const field = document.getElementById("search-words");
  form.hidden = false;
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    show(field.value);
  });
  const asked = new URLSearchParams(location.search).get("q");
  if (asked) {
    field.value = asked;
    show(asked);
  }
});
