import vue from "@vitejs/plugin-vue";
import { defineConfig } from "vitest/config";

export default defineConfig({
    base: "./",
    plugins: [vue({ template: { compilerOptions: { isCustomElement: (tag) => tag === "bf-brand" } } })],
    build: {
        // The Chromium inside Qt 6.4. Vite's default target writes media queries that it silently ignores.
        target: "chrome102",
        // The program embeds exactly index.html, app.js and app.css.
        assetsInlineLimit: Infinity,
        cssCodeSplit: false,
        modulePreload: false,
        rolldownOptions: { output: { entryFileNames: "app.js", assetFileNames: "app[extname]" } },
    },
    test: { include: ["test/**/*.test.ts"] },
});
