#!/usr/bin/python3
"""The collection shelf's search in headless Chromium: the time from loading the shelf until its
index is ready, and the time of a search for WORD (the median of 20), with the number of hits.
Usage: collection_search.py SITE WORD"""
import pathlib
import statistics
import sys
import time

from selenium import webdriver

site, word = sys.argv[1:3]
options = webdriver.ChromeOptions()
for argument in ("--headless=new", "--no-sandbox"):
    options.add_argument(argument)
driver = webdriver.Chrome(options=options)
try:
    start = time.time()
    driver.get(pathlib.Path(site, "index.html").absolute().as_uri())
    deadline = time.time() + 300
    while not driver.execute_script("return !document.getElementById('search').hidden"):
        if time.time() > deadline:
            sys.exit("the shelf's search never became ready")
        time.sleep(0.05)
    print(f"shelf loaded with its index: {time.time() - start:.2f} s")
    times = []
    for _ in range(20):
        times.append(driver.execute_script(
            "document.getElementById('search-words').value = arguments[0];"
            "const start = performance.now();"
            "document.getElementById('search').requestSubmit();"
            "return performance.now() - start;", word))
    hits = driver.execute_script("return document.getElementById('search-summary').textContent")
    print(f"search for {word}: {statistics.median(times):.1f} ms (median of 20), {hits}")
finally:
    driver.quit()
